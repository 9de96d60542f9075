// The family's operations; included only by the .cpp files that instantiate
// a member.
#pragma once

#include "catalog/repository/catalog_repository.h"
#include "json/json.h"
#include "log/log.h"
#include "models/errors.h"
#include "persistence/values.h"

namespace vesk::catalog {

namespace detail {

Error InitBuckets(store::Tx& tx, const Names& n);

// before + word + after: the family's texts with the member's word in them.
std::string Text(std::string_view before, std::string_view word, std::string_view after);

}  // namespace detail

using detail::Text;

template <class C>
Result<std::shared_ptr<Repository<C>>> Repository<C>::New(store::DB& db) {
  // The buckets are set up before any repository is built, so a Repository is returned only once
  // the buckets exist in the store.
  Error err = persistence::Update(db, [&](store::Tx& tx) { return detail::InitBuckets(tx, names_); });
  if (err) {
    return Error::Wrap("func Newbolt" + std::string(names_.singular) + "Repository - db.Update " +
                           std::string(names_.bucket) + " error: \n\t",
                       err);
  }
  // The trace is written only after the update succeeds.
  log::Trace(names_.plural, " bucket initialized");
  return std::shared_ptr<Repository>(new Repository(db));
}

template <class C>
Error Repository<C>::Store(const T& record) {
  // The record is encoded before the transaction, so a record that will not encode opens none.
  std::string value;
  if (Error err = json::Marshal(record, value)) {
    return Error::Wrap(Text("func Store - could not marshal marshal ", names_.singular, ": \n\t"), err);
  }
  Error err = persistence::Update(db_, [&](store::Tx& tx) -> Error {
    // The record's GUID is the key and its JSON the value.
    Error put = persistence::Put(tx, names_.bucket, record.GUID, value);
    return Error::Wrap(Text("func Store - could not insert ", names_.singular, " to bucket: \n\t"), put);
  });
  return Error::Wrap(Text("func Store - could not store ", names_.singular, " to bucket: \n\t"), err);
}

template <class C>
Error Repository<C>::PutAll(store::Tx& tx, const std::vector<T>& records) {
  // One buffer serves every record.
  std::string value;
  for (const T& record : records) {
    // Cleared before each encode; without this, each value would start with the JSON of the
    // records before it.
    value.clear();
    if (Error e = json::Marshal(record, value)) {
      return Error::Wrap(Text("func StoreBatch - could not marshal ", names_.singular, ": \n\t"), e);
    }
    if (Error e = persistence::Put(tx, names_.bucket, record.GUID, value)) {
      return Error::Wrap(Text("func StoreBatch - could not insert ", names_.singular, " to bucket: \n\t"), e);
    }
  }
  return Error();
}

template <class C>
Error Repository<C>::StoreBatch(const std::vector<T>& records) {
  // The whole batch runs in one update, and PutAll's first error ends it.
  Error err = persistence::Update(db_, [&](store::Tx& tx) { return PutAll(tx, records); });
  return Error::Wrap(Text("func StoreBatch - could not store ", names_.plural, " to bucket: \n\t"), err);
}

template <class C>
Error Repository<C>::StoreChanges(const std::vector<std::string>& removed, const std::vector<T>& records) {
  Error err = persistence::Update(db_, [&](store::Tx& tx) -> Error {
    for (const std::string& guid : removed) {
      // Deletes run before the puts, so a GUID that is both removed and among `records` ends up
      // stored.
      if (Error e = persistence::Delete(tx, names_.bucket, guid)) return Error::Wrap("func Delete - error: \n\t", e);
    }
    return PutAll(tx, records);
  });
  return Error::Wrap(Text("func StoreChanges - could not store ", names_.plural, " to bucket: \n\t"), err);
}

template <class C>
Result<std::vector<typename C::Record>> Repository<C>::FetchAll() {
  std::vector<T> out;
  (void)persistence::View(db_, [&](store::Tx& tx) {
    out = persistence::DecodeAll<T>(tx.GetBucket(names_.bucket));
    return Error();
  });
  return out;
}

template <class C>
Result<persistence::Blob> Repository<C>::FetchAllBlob() {
  Result<persistence::Blob> blob = persistence::JSONArrayOfValues(db_, names_.bucket);
  // Any failure falls back to an empty JSON array with no owner, so the listing always has an
  // array to send.
  if (!blob.ok()) return persistence::Blob{{"[", "]"}, nullptr};  // a listing never fails
  return blob;
}

template <class C>
Result<typename C::Record> Repository<C>::FetchByGUID(const std::string& guid) {
  // record is value-initialised and returned only when the view reports no error.
  T record{};
  Error err = persistence::View(db_, [&](store::Tx& tx) -> Error {
    std::optional<std::string_view> v = persistence::Lookup(tx.GetBucket(names_.bucket), guid);
    // ErrNotFound is left unwrapped, so callers can compare it directly.
    if (!v) return models::ErrNotFound();
    return Error::Wrap(Text("func FetchByGUID - could Unmarshal ", names_.singular, ": \n\t"),
                       json::Unmarshal(*v, record));
  });
  if (err) return err;
  return record;
}

template <class C>
Result<std::string> Repository<C>::FetchByGUIDBlob(const std::string& guid) {
  std::string bytes;
  Error err = persistence::View(db_, [&](store::Tx& tx) -> Error {
    std::optional<std::string_view> v = persistence::Lookup(tx.GetBucket(names_.bucket), guid);
    // A missing key gives a plain "NOT FOUND" error, not ErrNotFound, and it is wrapped below.
    if (!v) return Error::New("NOT FOUND");
    // The bytes are copied while the transaction is still open, so the caller gets its own string.
    bytes.assign(*v);
    return Error();
  });
  if (err) return Error::Wrap("func FetchByGUIDBytes - db.View error: \n\t", err);
  return bytes;
}

template <class C>
Error Repository<C>::DeleteByGUID(const std::string& guid) {
  Error err = persistence::Update(db_, [&](store::Tx& tx) -> Error {
    return Error::Wrap("func Delete - error: \n\t", persistence::Delete(tx, names_.bucket, guid));
  });
  return Error::Wrap("func Delete - tx error: \n\t", err);
}

template <class C>
Error Repository<C>::Delete(const T& record) {
  // Only the record's GUID is used; its other fields play no part.
  return DeleteByGUID(record.GUID);
}

template <class C>
Result<models::VeskTime> Repository<C>::GetSyncTime() {
  models::VeskTime t;
  Error err = persistence::View(db_, [&](store::Tx& tx) -> Error {
    // The sync time lives under the catalog's own key in the shared models bucket.
    std::optional<std::string_view> v = persistence::Lookup(tx.GetBucket(ModelsBucket), names_.synctimekey);
    if (!v) return models::ErrNotFound();
    return Error::Wrap("could Unmarshal GetSyncTime: \n\t", json::Unmarshal(*v, t));
  });
  // On failure the result pairs a default VeskTime with the wrapped error.
  if (err) return Result<models::VeskTime>(models::VeskTime(), Error::Wrap("func GetSyncTime - db.View error: \n\t", err));
  return t;
}

template <class C>
Error Repository<C>::SetSyncTime(const models::VeskTime& t) {
  std::string value;
  // The time is encoded before any transaction, so a time that does not encode opens none.
  if (Error err = json::Marshal(t, value)) {
    return Error::Wrap(Text("func SetSyncTime - could not marshal ", names_.singular, " LastUpdated: \n\t"), err);
  }
  Error err = persistence::Update(db_, [&](store::Tx& tx) -> Error {
    return Error::Wrap("db.Update could save LastUpdate time: \n\t",
                       persistence::Put(tx, ModelsBucket, names_.synctimekey, value));
  });
  return Error::Wrap("func SetSyncTime error \n\t", err);
}

}  // namespace vesk::catalog
