// Transactions as the repositories use them: answered with the service's
// error values, and JSON arrays served straight from the stored bytes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "store/store.h"

namespace vesk::persistence {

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
// Creates a top-level bucket when it is missing, in a write transaction of
// its own, and traces `initialized` once it is there: the constructor work of
// a repository over one bucket. Existing contents are never touched.
Error EnsureBucket(store::DB& db, std::string_view bucket, std::string_view initialized);

// Puts or deletes one key of a top-level bucket; "bucket not found" when the
// bucket is missing. Deleting a missing key succeeds.
Error Put(store::Tx& tx, std::string_view bucket, std::string_view key, std::string_view value);
Error Delete(store::Tx& tx, std::string_view bucket, std::string_view key);

// A write transaction for a caller that spans several repositories and
// commits itself.
Result<std::unique_ptr<store::Tx>> BeginWrite(store::DB& db);
// A read transaction for a caller that holds it past one call.
Result<std::unique_ptr<store::Tx>> BeginRead(store::DB& db);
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

}  // namespace vesk::persistence
