// The service's side of the store: the three store files, transactions that
// answer with the service's error values, and JSON values in buckets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "store/store.h"

namespace vesk::storage {

// The store's own error text as an error value.
Error StatusError(const store::Status& s);

// Runs fn in a read transaction; its error, or the store's, is returned.
Error View(store::DB& db, const std::function<Error(store::Tx&)>& fn);
// Runs fn, which answers a value or an error, in a read transaction.
template <class T, class Fn>
Result<T> ViewResult(store::DB& db, Fn fn) {
  Result<T> out = Error();
  Error err = View(db, [&](store::Tx& tx) {
    out = fn(tx);
    return out.error();
  });
  if (err) return err;
  return out;
}

// Runs fn in a write transaction and commits when fn succeeds; a failed fn
// or commit leaves the file as it was.
Error Update(store::DB& db, const std::function<Error(store::Tx&)>& fn);
// A write transaction for a caller that spans several repositories and
// commits itself.
Result<std::unique_ptr<store::Tx>> BeginWrite(store::DB& db);
Error Commit(store::Tx& tx);

// Bytes served as they lie in the store: views into the file, kept valid by
// the read transaction in `keep` for as long as the blob is held.
struct Blob {
  std::vector<std::string_view> parts;
  std::shared_ptr<const void> keep;

  size_t size() const;
  std::string str() const;
};

// "[" + the bucket's values in key order joined by "," + "]", without
// decoding or copying them. A missing bucket gives "[]".
Result<Blob> JSONArrayOfValues(store::DB& db, std::string_view bucket);

}  // namespace vesk::storage
