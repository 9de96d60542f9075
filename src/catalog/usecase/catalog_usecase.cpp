// The store side of the catalog use case: lookups, store operations and the
// sync time, each wrapping the repository's error with the operation's text.
#include "catalog/usecase/catalog_usecase.h"

#include "log/log.h"

namespace vesk::catalog {

// The initializer reads repository_, the member already moved into, not the moved-from parameter;
// this works because repository_ is declared before envelopes_. The repository must not be null,
// since its traits give the envelopes their operation names.
CatalogUsecase::CatalogUsecase(std::shared_ptr<CatalogRepository> repository, remote::Limits limits)
    : repository_(std::move(repository)), envelopes_(repository_->traits().names), limits_(limits) {}

// Any failure of the store lookup, not only a missing record, falls back to the remote fetch, and
// the store's own error is dropped. GetByGUID stores what it fetches, so a second call for the
// same GUID is served from the store.
Result<Single> CatalogUsecase::FetchByGUID(const std::string& guid) {
  Result<Single> stored = repository_->FetchByGUID(guid);
  if (stored.ok()) {
    log::Trace(names().singular, " served from cache");
    return stored;
  }
  log::Info(names().singular, " not found in cache, requesting from Vesk....");
  Result<Single> fetched = GetByGUID(guid);
  if (!fetched.ok()) return Error::Wrap("usecase FetchByGUID error: \n\t", fetched.error());
  return fetched;
}

// Unlike FetchByGUID there is no remote fallback: a record missing from the store comes back as
// the wrapped error.
Result<std::string> CatalogUsecase::FetchByGUIDBlob(const std::string& guid) {
  Result<std::string> r = repository_->FetchByGUIDBlob(guid);
  if (!r.ok()) return Error::Wrap("usecase FetchByGUID error: \n\t", r.error());
  return r;
}

Result<persistence::Blob> CatalogUsecase::FetchAllBlob() {
  Result<persistence::Blob> r = repository_->FetchAllBlob();
  if (!r.ok()) return Error::Wrap("usecase Fetch error: \n\t", r.error());
  return r;
}

Error CatalogUsecase::Store(const Entry& entry) {
  return Error::Wrap("usecase Store error: \n\t", repository_->Store(entry));
}

Error CatalogUsecase::StoreBatch(const std::vector<Entry>& entries) {
  return Error::Wrap("usecase Store error: \n\t", repository_->StoreBatch(entries));
}

Error CatalogUsecase::DeleteByGUID(const std::string& guid) {
  return Error::Wrap("usecase Delete error: \n\t", repository_->DeleteByGUID(guid));
}

Result<models::VeskTime> CatalogUsecase::FetchSyncTime() {
  Result<models::VeskTime> r = repository_->GetSyncTime();
  if (!r.ok()) return Error::Wrap("usecase FetchSyncTime error: \n\t", r.error());
  return r;
}

Error CatalogUsecase::SetSyncTime(const models::VeskTime& t) {
  return Error::Wrap("usecase SetSyncTime error: \n\t", repository_->SetSyncTime(t));
}

// The count and the sync time are two separate repository reads, and their errors come back
// unwrapped. last_took is whatever Finish last stored, which is 0 before any synchronisation.
Result<CatalogUsecase::Freshness> CatalogUsecase::ReadFreshness() {
  Freshness f;
  Result<uint64_t> records = repository_->Count();
  if (!records.ok()) return records.error();
  f.records = *records;
  Result<models::VeskTime> synced = repository_->GetSyncTime();
  if (!synced.ok()) return synced.error();
  f.synced = *synced;
  f.last_took = std::chrono::duration<double>(last_took_seconds_.load());
  return f;
}

Error CatalogUsecase::ResetSyncTime() {
  constexpr int kYearsBack = 10;
  return SetSyncTime(models::VeskTime::Now().AddDate(-kYearsBack, 0, 0));
}

}  // namespace vesk::catalog
