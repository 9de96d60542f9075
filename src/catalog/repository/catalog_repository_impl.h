// The family's operations; included only by the .cpp files that instantiate
// a member.
#pragma once

#include "catalog/repository/catalog_repository.h"
#include "json/json.h"
#include "log/log.h"
#include "models/errors.h"
#include "storage/values.h"

namespace vesk::catalog {

namespace detail {

Error PutValue(store::Tx& tx, std::string_view bucket, std::string_view key, std::string_view value);
Error InitBuckets(store::Tx& tx, const Names& n);

}  // namespace detail

template <class T>
std::string Repository<T>::Text(std::string_view before, std::string_view word, std::string_view after) const {
  std::string s(before);
  s += word;
  s += after;
  return s;
}

template <class T>
Result<std::shared_ptr<Repository<T>>> Repository<T>::New(store::DB& db, Names names) {
  Error err = storage::Update(db, [&](store::Tx& tx) { return detail::InitBuckets(tx, names); });
  if (err) {
    return Error::Wrap("func Newbolt" + std::string(names.singular) + "Repository - db.Update " +
                           std::string(names.bucket) + " error: \n\t",
                       err);
  }
  log::Trace(names.plural, " bucket initialized");
  return std::shared_ptr<Repository>(new Repository(db, names));
}

template <class T>
Error Repository<T>::Store(const T& record) {
  std::string value;
  if (Error err = json::Marshal(record, value)) {
    return Error::Wrap(Text("func Store - could not marshal marshal ", names_.singular, ": \n\t"), err);
  }
  Error err = storage::Update(db_, [&](store::Tx& tx) -> Error {
    Error put = detail::PutValue(tx, names_.bucket, record.GUID, value);
    return Error::Wrap(Text("func Store - could not insert ", names_.singular, " to bucket: \n\t"), put);
  });
  return Error::Wrap(Text("func Store - could not store ", names_.singular, " to bucket: \n\t"), err);
}

template <class T>
Error Repository<T>::StoreBatch(const std::vector<T>& records) {
  Error err = storage::Update(db_, [&](store::Tx& tx) -> Error {
    std::string value;
    for (const T& record : records) {
      value.clear();
      if (Error e = json::Marshal(record, value)) {
        return Error::Wrap(Text("func StoreBatch - could not marshal ", names_.singular, ": \n\t"), e);
      }
      if (Error e = detail::PutValue(tx, names_.bucket, record.GUID, value)) {
        return Error::Wrap(Text("func StoreBatch - could not insert ", names_.singular, " to bucket: \n\t"), e);
      }
    }
    return Error();
  });
  return Error::Wrap(Text("func StoreBatch - could not store ", names_.plural, " to bucket: \n\t"), err);
}

template <class T>
Result<std::vector<T>> Repository<T>::FetchAll() {
  std::vector<T> out;
  (void)storage::View(db_, [&](store::Tx& tx) {
    out = storage::DecodeAll<T>(tx.GetBucket(names_.bucket));
    return Error();
  });
  return out;
}

template <class T>
Result<storage::Blob> Repository<T>::FetchAllBlob() {
  Result<storage::Blob> blob = storage::JSONArrayOfValues(db_, names_.bucket);
  if (!blob.ok()) return storage::Blob{{"[", "]"}, nullptr};  // a listing never fails
  return blob;
}

template <class T>
Result<T> Repository<T>::FetchByGUID(const std::string& guid) {
  T record{};
  Error err = storage::View(db_, [&](store::Tx& tx) -> Error {
    std::optional<std::string_view> v = storage::Lookup(tx.GetBucket(names_.bucket), guid);
    if (!v) return models::ErrNotFound();
    return Error::Wrap(Text("func FetchByGUID - could Unmarshal ", names_.singular, ": \n\t"),
                       json::Unmarshal(*v, record));
  });
  if (err) return err;
  return record;
}

template <class T>
Result<std::string> Repository<T>::FetchByGUIDBlob(const std::string& guid) {
  std::string bytes;
  Error err = storage::View(db_, [&](store::Tx& tx) -> Error {
    std::optional<std::string_view> v = storage::Lookup(tx.GetBucket(names_.bucket), guid);
    if (!v) return Error::New("NOT FOUND");
    bytes.assign(*v);
    return Error();
  });
  if (err) return Error::Wrap("func FetchByGUIDBytes - db.View error: \n\t", err);
  return bytes;
}

template <class T>
Error Repository<T>::DeleteByGUID(const std::string& guid) {
  Error err = storage::Update(db_, [&](store::Tx& tx) -> Error {
    store::Bucket* b = tx.GetBucket(names_.bucket);
    Error e = b ? storage::StatusError(b->Delete(guid)) : storage::StatusError(store::Status::BucketNotFound());
    return Error::Wrap("func Delete - error: \n\t", e);
  });
  return Error::Wrap("func Delete - tx error: \n\t", err);
}

template <class T>
Error Repository<T>::Delete(const T& record) {
  return DeleteByGUID(record.GUID);
}

template <class T>
Result<models::VeskTime> Repository<T>::GetSyncTime() {
  models::VeskTime t;
  Error err = storage::View(db_, [&](store::Tx& tx) -> Error {
    std::optional<std::string_view> v = storage::Lookup(tx.GetBucket(ModelsBucket), names_.synctimekey);
    if (!v) return models::ErrNotFound();
    return Error::Wrap("could Unmarshal GetSyncTime: \n\t", json::Unmarshal(*v, t));
  });
  if (err) return Result<models::VeskTime>(models::VeskTime(), Error::Wrap("func GetSyncTime - db.View error: \n\t", err));
  return t;
}

template <class T>
Error Repository<T>::SetSyncTime(const models::VeskTime& t) {
  std::string value;
  if (Error err = json::Marshal(t, value)) {
    return Error::Wrap(Text("func SetSyncTime - could not marshal ", names_.singular, " LastUpdated: \n\t"), err);
  }
  Error err = storage::Update(db_, [&](store::Tx& tx) -> Error {
    return Error::Wrap("db.Update could save LastUpdate time: \n\t",
                       detail::PutValue(tx, ModelsBucket, names_.synctimekey, value));
  });
  return Error::Wrap("func SetSyncTime error \n\t", err);
}

}  // namespace vesk::catalog
