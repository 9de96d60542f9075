// The family's store-side operations; included only by the .cpp file that
// instantiates the members.
#pragma once

#include "catalog/usecase/catalog_usecase.h"
#include "log/log.h"

namespace vesk::catalog {

// The same lookup as CatalogUsecase::FetchByGUID, but typed with the record. Any store failure,
// not only a missing record, falls back to GetByGUID, which fetches from the remote service and
// stores the record.
template <class C>
Result<typename C::Record> Usecase<C>::FetchByGUID(const std::string& guid) {
  Result<T> stored = repository_->FetchByGUID(guid);
  if (stored.ok()) {
    log::Trace(names_.singular, " served from cache");
    return stored;
  }
  log::Info(names_.singular, " not found in cache, requesting from Vesk....");
  Result<T> fetched = GetByGUID(guid);
  if (!fetched.ok()) return Error::Wrap("usecase FetchByGUID error: \n\t", fetched.error());
  return fetched;
}

template <class C>
Result<std::string> Usecase<C>::FetchByGUIDBlob(const std::string& guid) {
  Result<std::string> r = repository_->FetchByGUIDBlob(guid);
  if (!r.ok()) return Error::Wrap("usecase FetchByGUID error: \n\t", r.error());
  return r;
}

// Returns the decoded records, while FetchAllBlob below returns a persistence::Blob instead.
template <class C>
Result<std::vector<typename C::Record>> Usecase<C>::FetchAll() {
  Result<std::vector<T>> r = repository_->FetchAll();
  if (!r.ok()) return Error::Wrap("usecase Fetch error: \n\t", r.error());
  return r;
}

template <class C>
Result<persistence::Blob> Usecase<C>::FetchAllBlob() {
  Result<persistence::Blob> r = repository_->FetchAllBlob();
  if (!r.ok()) return Error::Wrap("usecase Fetch error: \n\t", r.error());
  return r;
}

// Store, StoreBatch and the deletes only add the operation's text to the repository's error. Both
// single and batch writes are named Store in that text, so only the wrapped repository error tells
// them apart.
template <class C>
Error Usecase<C>::Store(const T& record) {
  return Error::Wrap("usecase Store error: \n\t", repository_->Store(record));
}

template <class C>
Error Usecase<C>::StoreBatch(const std::vector<T>& records) {
  return Error::Wrap("usecase Store error: \n\t", repository_->StoreBatch(records));
}

// Takes the whole record, while DeleteByGUID below needs only its GUID.
template <class C>
Error Usecase<C>::Delete(const T& record) {
  return Error::Wrap("usecase Delete error: \n\t", repository_->Delete(record));
}

template <class C>
Error Usecase<C>::DeleteByGUID(const std::string& guid) {
  return Error::Wrap("usecase Delete error: \n\t", repository_->DeleteByGUID(guid));
}

template <class C>
Result<models::VeskTime> Usecase<C>::FetchSyncTime() {
  Result<models::VeskTime> r = repository_->GetSyncTime();
  if (!r.ok()) return Error::Wrap("usecase FetchSyncTime error: \n\t", r.error());
  return r;
}

template <class C>
Error Usecase<C>::SetSyncTime(const models::VeskTime& t) {
  return Error::Wrap("usecase SetSyncTime error: \n\t", repository_->SetSyncTime(t));
}

// Ten years are taken from now through AddDate, and the result is written through SetSyncTime, so
// a failure carries both that operation's text and the repository's.
template <class C>
Error Usecase<C>::ResetSyncTime() {
  constexpr int kYearsBack = 10;
  return SetSyncTime(models::VeskTime::Now().AddDate(-kYearsBack, 0, 0));
}

}  // namespace vesk::catalog
