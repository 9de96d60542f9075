/*
 * Wraps store transactions in the service's error values. View always rolls back its read
 * transaction after fn, and Update commits only when fn succeeds. JSONArrayOfValues joins stored
 * values by view into a Blob that keeps its read transaction alive.
 */
#include "persistence/transactions.h"

#include "log/log.h"

namespace vesk::persistence {

Error StatusError(const store::Status& s) { return s.ok() ? Error() : Error::New(s.ToString()); }

Error View(store::DB& db, const std::function<Error(store::Tx&)>& fn) {
  std::unique_ptr<store::Tx> tx;
  if (store::Status s = db.Begin(false, &tx); !s.ok()) return StatusError(s);
  Error err = fn(*tx);
  (void)tx->Rollback();
  return err;
}

Error Update(store::DB& db, const std::function<Error(store::Tx&)>& fn) {
  Result<std::unique_ptr<store::Tx>> tx = BeginWrite(db);
  if (!tx.ok()) return tx.error();
  if (Error err = fn(**tx)) {
    (void)(*tx)->Rollback();
    return err;
  }
  return Commit(**tx);
}

Error EnsureBucket(store::DB& db, std::string_view bucket, std::string_view initialized) {
  Error err = Update(db, [&](store::Tx& tx) { return StatusError(tx.CreateBucketIfNotExists(bucket)); });
  if (!err) log::Trace(initialized);
  return err;
}

Error Put(store::Tx& tx, std::string_view bucket, std::string_view key, std::string_view value) {
  store::Bucket* b = tx.GetBucket(bucket);
  return StatusError(b ? b->Put(key, value) : store::Status::BucketNotFound());
}

Error Delete(store::Tx& tx, std::string_view bucket, std::string_view key) {
  store::Bucket* b = tx.GetBucket(bucket);
  return StatusError(b ? b->Delete(key) : store::Status::BucketNotFound());
}

namespace {
Result<std::unique_ptr<store::Tx>> Begin(store::DB& db, bool writable) {
  std::unique_ptr<store::Tx> tx;
  if (store::Status s = db.Begin(writable, &tx); !s.ok()) return StatusError(s);
  return tx;
}
}  // namespace

Result<std::unique_ptr<store::Tx>> BeginWrite(store::DB& db) { return Begin(db, true); }

Result<std::unique_ptr<store::Tx>> BeginRead(store::DB& db) { return Begin(db, false); }

Error Commit(store::Tx& tx) { return StatusError(tx.Commit()); }

size_t Blob::size() const {
  size_t n = 0;
  for (std::string_view p : parts) n += p.size();
  return n;
}

std::string Blob::str() const {
  std::string s;
  s.reserve(size());
  for (std::string_view p : parts) s += p;
  return s;
}

Result<Blob> JSONArrayOfValues(store::DB& db, std::string_view bucket) {
  std::unique_ptr<store::Tx> tx;
  if (store::Status s = db.Begin(false, &tx); !s.ok()) return StatusError(s);
  Blob blob;
  blob.parts.push_back("[");
  if (store::Bucket* b = tx->GetBucket(bucket)) {
    store::Cursor c = b->NewCursor();
    for (c.First(); c.Valid(); c.Next()) {
      if (c.IsBucket()) continue;
      // parts holds only "[" until the first value is added, so a comma goes before every value
      // but the first.
      if (blob.parts.size() > 1) blob.parts.push_back(",");
      // These views point into the store's data and stay valid only while the read transaction
      // lives.
      blob.parts.push_back(c.value());
    }
  }
  blob.parts.push_back("]");
  // The transaction moves into keep, so the views in parts stay valid for as long as this blob or
  // any copy of it is held.
  blob.keep = std::shared_ptr<store::Tx>(std::move(tx));
  return blob;
}

}  // namespace vesk::persistence
