// Records kept as their JSON form under keys of a bucket.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/json.h"
#include "store/store.h"

namespace vesk::persistence {

// Hands the bucket's values in key order to `visit`, each decoded into a
// fresh record, until `visit` answers false; the first value that does not
// decode ends the walk early, without an error. A missing bucket has none.
template <class T, class Visit>
void ForEachDecoded(store::Bucket* bucket, Visit visit) {
  if (bucket == nullptr) return;
  store::Cursor c = bucket->NewCursor();
  for (c.First(); c.Valid(); c.Next()) {
    if (c.IsBucket()) continue;
    T record{};
    if (json::Unmarshal(c.value(), record)) return;
    if (!visit(record)) return;
  }
}

// Decodes every value of the bucket in key order into a fresh record, keeping
// those `keep` accepts, as ForEachDecoded walks them.
template <class T, class Keep>
std::vector<T> DecodeAll(store::Bucket* bucket, Keep keep) {
  std::vector<T> out;
  ForEachDecoded<T>(bucket, [&](T& record) {
    if (keep(record)) out.push_back(std::move(record));
    return true;
  });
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
