/*
 * Stores and reads a catalog's entries in the key-value store, with each method opening its own
 * persistence::Update or View transaction. The bucket name, the sync-time key and the words in
 * error texts all come from the held traits, so one class serves every catalog. Entries arrive
 * already encoded. Every write refuses an entry that carries an unencodable error before putting
 * its JSON under its GUID. StoreBatch and StoreChanges share PutAll inside a single transaction.
 * Sync times are kept as JSON in the shared models bucket.
 */
#include "catalog/repository/catalog_repository.h"

#include "json/json.h"
#include "log/log.h"
#include "models/errors.h"
#include "persistence/values.h"

namespace vesk::catalog {
namespace {

// before + word + after: the family's texts with the member's word in them.
std::string Text(std::string_view before, std::string_view word, std::string_view after) {
  std::string s(before);
  s += word;
  s += after;
  return s;
}

Error InitBuckets(store::Tx& tx, const Names& n) {
  // The catalog bucket is created first; a failure returns before the models bucket is touched.
  if (store::Status s = tx.CreateBucketIfNotExists(n.bucket); !s.ok()) {
    return Error::Wrap("could not create " + std::string(n.bucket) + " bucket: \n\t", persistence::StatusError(s));
  }
  store::Bucket* models_bucket = nullptr;
  // models_bucket is set by this call and is read only after the status is checked.
  if (store::Status s = tx.CreateBucketIfNotExists(ModelsBucket, &models_bucket); !s.ok()) {
    return Error::Wrap("could not create models bucket: \n\t", persistence::StatusError(s));
  }
  // An existing sync time is left as it is, so running Init again never moves it.
  if (models_bucket->Get(n.synctimekey)) return Error();
  std::string value;
  // A new catalog gets a first sync time 20 years before now; Put is tried only if this encodes.
  Error err = json::Marshal(models::VeskTime::Now().AddDate(-20, 0, 0), value);
  if (!err) err = persistence::StatusError(models_bucket->Put(n.synctimekey, value));
  // Wrap is used on the success path too: with no error it yields none, the same idiom the methods
  // below rely on.
  return Error::Wrap("could not init synctime Key: \n\t", err);
}

}  // namespace

Error CatalogRepository::Init(store::DB& db, const Traits& traits) {
  const Names& n = traits.names;
  // Bucket creation and the first sync time happen in one update transaction.
  Error err = persistence::Update(db, [&](store::Tx& tx) { return InitBuckets(tx, n); });
  if (err) {
    return Error::Wrap(
        "func Newbolt" + std::string(n.singular) + "Repository - db.Update " + std::string(n.bucket) + " error: \n\t",
        err);
  }
  log::Trace(n.plural, " bucket initialized");
  return Error();
}

Error CatalogRepository::Store(const Entry& entry) {
  const Names& n = traits_.names;
  // An entry that could not be encoded is refused before any transaction opens.
  if (entry.unencodable) {
    return Error::Wrap(Text("func Store - could not marshal marshal ", n.singular, ": \n\t"), entry.unencodable);
  }
  Error err = persistence::Update(db_, [&](store::Tx& tx) -> Error {
    // The GUID is the key and the codec-made JSON is the value.
    Error put = persistence::Put(tx, n.bucket, entry.guid, entry.json);
    return Error::Wrap(Text("func Store - could not insert ", n.singular, " to bucket: \n\t"), put);
  });
  return Error::Wrap(Text("func Store - could not store ", n.singular, " to bucket: \n\t"), err);
}

// Returns at the first unencodable entry or failed put, and the returned error is what makes the
// enclosing Update fail as a whole.
Error CatalogRepository::PutAll(store::Tx& tx, const std::vector<Entry>& entries) {
  const Names& n = traits_.names;
  for (const Entry& entry : entries) {
    // With three entries where the second is unencodable, the first is put, the loop returns at
    // the second, and the third is never tried.
    if (entry.unencodable) {
      return Error::Wrap(Text("func StoreBatch - could not marshal ", n.singular, ": \n\t"), entry.unencodable);
    }
    if (Error e = persistence::Put(tx, n.bucket, entry.guid, entry.json)) {
      return Error::Wrap(Text("func StoreBatch - could not insert ", n.singular, " to bucket: \n\t"), e);
    }
  }
  return Error();
}

Error CatalogRepository::StoreBatch(const std::vector<Entry>& entries) {
  Error err = persistence::Update(db_, [&](store::Tx& tx) { return PutAll(tx, entries); });
  return Error::Wrap(Text("func StoreBatch - could not store ", traits_.names.plural, " to bucket: \n\t"), err);
}

Error CatalogRepository::StoreChanges(const std::vector<std::string>& removed, const std::vector<Entry>& entries) {
  Error err = persistence::Update(db_, [&](store::Tx& tx) -> Error {
    // Deletes run before puts, so a GUID that is both removed and among `entries` ends up stored.
    for (const std::string& guid : removed) {
      if (Error e = persistence::Delete(tx, traits_.names.bucket, guid)) {
        return Error::Wrap("func Delete - error: \n\t", e);
      }
    }
    return PutAll(tx, entries);
  });
  return Error::Wrap(Text("func StoreChanges - could not store ", traits_.names.plural, " to bucket: \n\t"), err);
}

void CatalogRepository::ForEachValue(const std::function<bool(std::string_view)>& visit) {
  (void)persistence::View(db_, [&](store::Tx& tx) {
    store::Bucket* bucket = tx.GetBucket(traits_.names.bucket);
    // A missing bucket visits nothing rather than failing.
    if (bucket == nullptr) return Error();
    store::Cursor c = bucket->NewCursor();
    for (c.First(); c.Valid(); c.Next()) {
      // Nested buckets hold no record value and are skipped.
      if (c.IsBucket()) continue;
      // A false from visit stops the walk; DecodeAll uses this to stop at the first value that
      // does not decode.
      if (!visit(c.value())) break;
    }
    return Error();
  });
}

Result<persistence::Blob> CatalogRepository::FetchAllBlob() {
  Result<persistence::Blob> blob = persistence::JSONArrayOfValues(db_, traits_.names.bucket);
  // Any failure falls back to the two brackets with no owner, so the route always has a JSON array
  // to send.
  if (!blob.ok()) return persistence::Blob{{"[", "]"}, nullptr};  // a listing never fails
  return blob;
}

Result<Single> CatalogRepository::FetchByGUID(const std::string& guid) {
  // out starts as an error, and its value is used only if the view succeeds.
  Result<Single> out = Error();
  Error err = persistence::View(db_, [&](store::Tx& tx) -> Error {
    std::optional<std::string_view> v = persistence::Lookup(tx.GetBucket(traits_.names.bucket), guid);
    // ErrNotFound is returned unwrapped, both here and through the return below, so callers can
    // compare it directly.
    if (!v) return models::ErrNotFound();
    // The codec turns the stored JSON into a Single. A good decode wraps no error, so the view
    // succeeds.
    out = traits_.codec.stored(*v);
    return Error::Wrap(Text("func FetchByGUID - could Unmarshal ", traits_.names.singular, ": \n\t"), out.error());
  });
  if (err) return err;
  return out;
}

Result<std::string> CatalogRepository::FetchByGUIDBlob(const std::string& guid) {
  std::string bytes;
  Error err = persistence::View(db_, [&](store::Tx& tx) -> Error {
    std::optional<std::string_view> v = persistence::Lookup(tx.GetBucket(traits_.names.bucket), guid);
    // Unlike FetchByGUID, a missing key here is a plain "NOT FOUND" error, and it reaches the
    // caller wrapped.
    if (!v) return Error::New("NOT FOUND");
    // The bytes are copied while the transaction is open, so the caller gets its own string.
    bytes.assign(*v);
    return Error();
  });
  if (err) return Error::Wrap("func FetchByGUIDBytes - db.View error: \n\t", err);
  return bytes;
}

Error CatalogRepository::DeleteByGUID(const std::string& guid) {
  Error err = persistence::Update(db_, [&](store::Tx& tx) -> Error {
    return Error::Wrap("func Delete - error: \n\t", persistence::Delete(tx, traits_.names.bucket, guid));
  });
  return Error::Wrap("func Delete - tx error: \n\t", err);
}

Result<uint64_t> CatalogRepository::Count() {
  uint64_t n = 0;
  Error err = persistence::View(db_, [&](store::Tx& tx) -> Error {
    // A missing bucket leaves n at 0 and is not an error.
    if (store::Bucket* b = tx.GetBucket(traits_.names.bucket)) n = b->KeyCount();
    return Error();
  });
  if (err) return err;
  return n;
}

Result<models::VeskTime> CatalogRepository::GetSyncTime() {
  models::VeskTime t;
  Error err = persistence::View(db_, [&](store::Tx& tx) -> Error {
    // The sync time lives under the catalog's own key in the shared models bucket.
    std::optional<std::string_view> v = persistence::Lookup(tx.GetBucket(ModelsBucket), traits_.names.synctimekey);
    if (!v) return models::ErrNotFound();
    return Error::Wrap("could Unmarshal GetSyncTime: \n\t", json::Unmarshal(*v, t));
  });
  if (err) {
    // On failure the result carries a default VeskTime alongside the wrapped error.
    return Result<models::VeskTime>(models::VeskTime(), Error::Wrap("func GetSyncTime - db.View error: \n\t", err));
  }
  return t;
}

Error CatalogRepository::SetSyncTime(const models::VeskTime& t) {
  std::string value;
  // The time is encoded before any transaction, so a time that does not encode never opens one.
  if (Error err = json::Marshal(t, value)) {
    return Error::Wrap(Text("func SetSyncTime - could not marshal ", traits_.names.singular, " LastUpdated: \n\t"),
                       err);
  }
  Error err = persistence::Update(db_, [&](store::Tx& tx) -> Error {
    return Error::Wrap("db.Update could save LastUpdate time: \n\t",
                       persistence::Put(tx, ModelsBucket, traits_.names.synctimekey, value));
  });
  return Error::Wrap("func SetSyncTime error \n\t", err);
}

}  // namespace vesk::catalog
