// Records kept as their JSON form under keys of a bucket.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/json.h"
#include "store/store.h"

namespace vesk::persistence {

// Decodes every value of the bucket in key order into a fresh record, keeping
// those `keep` accepts; the first value that does not decode ends the list
// early, without an error. A missing bucket gives an empty list.
template <class T, class Keep>
std::vector<T> DecodeAll(store::Bucket* bucket, Keep keep) {
  std::vector<T> out;
  if (bucket == nullptr) return out;
  store::Cursor c = bucket->NewCursor();
  for (c.First(); c.Valid(); c.Next()) {
    if (c.IsBucket()) continue;
    T record{};
    if (json::Unmarshal(c.value(), record)) break;
    if (keep(record)) out.push_back(std::move(record));
  }
  return out;
}

template <class T>
std::vector<T> DecodeAll(store::Bucket* bucket) {
  return DecodeAll<T>(bucket, [](const T&) { return true; });
}

// The stored value under key; nullopt when the bucket or the key is missing.
inline std::optional<std::string_view> Lookup(store::Bucket* bucket, std::string_view key) {
  if (bucket == nullptr) return std::nullopt;
  return bucket->Get(key);
}

}  // namespace vesk::persistence
