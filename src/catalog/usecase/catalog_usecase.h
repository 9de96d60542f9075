// The use case of the catalog family: full and incremental synchronisation
// from the remote service, single records fetched from it, lookups that fall
// back to it, and the catalog's store operations and sync time. One engine
// serves the six catalogs; every text names the member's own words
// ("GetUnitList", "Syncing Units since: "), read from its traits record. The
// members that callers hold (EnterpriseUsecase and the others,
// catalog/members.h) add the record type on top.
//
// Operation names: GetList, GetChangesList and GetByGUID are the member's
// Get<Singular>List, Get<Singular>ChangesList and Get<Singular>ByGUID.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "catalog/codec.h"
#include "catalog/repository/catalog_repository.h"
#include "catalog/usecase/envelopes.h"
#include "models/veskTime.h"
#include "persistence/transactions.h"
#include "remote/client.h"

namespace vesk::catalog {

class CatalogUsecase {
 public:
  // limits: the bounds of every call to the remote service (the service
  // hands in those of its deployment).
  explicit CatalogUsecase(std::shared_ptr<CatalogRepository> repository, remote::Limits limits = {});

  const Traits& traits() const { return repository_->traits(); }
  const Names& names() const { return traits().names; }

  // Every page of the remote full list, each stored before the next is
  // requested; then the sync time is set to the moment before the first
  // request, so a change made meanwhile is asked for again by the next
  // incremental synchronisation. Never deletes.
  Error GetList();
  // Every change since the sync time: the last version of each record is
  // stored when active and deleted when not; then the sync time is set as
  // by GetList.
  Error GetChangesList();
  // The record from the remote service, stored; one such call per catalog
  // at a time.
  Result<Single> GetByGUID(const std::string& guid);
  // From the store, else from the remote service.
  Result<Single> FetchByGUID(const std::string& guid);

  Result<std::string> FetchByGUIDBlob(const std::string& guid);
  Result<persistence::Blob> FetchAllBlob();
  Error Store(const Entry& entry);
  Error StoreBatch(const std::vector<Entry>& entries);
  Error DeleteByGUID(const std::string& guid);
  Result<models::VeskTime> FetchSyncTime();
  Error SetSyncTime(const models::VeskTime& t);
  // Ten calendar years back, so the next incremental synchronisation asks
  // for every change of that time.
  Error ResetSyncTime();

  // What monitoring shows of the catalog, read at the call.
  struct Freshness {
    uint64_t records = 0;
    models::VeskTime synced;  // the sync time: the start of the last synchronisation that succeeded
    // The last synchronisation since the process started, whether it
    // succeeded or not; 0 before the first.
    std::chrono::duration<double> last_took{0};
  };
  Result<Freshness> ReadFreshness();

 private:
  using Request = std::function<std::string(int64_t count, int64_t offset)>;
  using Take = std::function<Error(std::vector<Entry>& entries)>;

  // Requests pages of n records (n the page size in force), handing each
  // decoded page to `take`, which stores it in one transaction before the
  // next page is requested; pages follow the record paging rule
  // (catalog/paging.h). A page that `take` cannot store ends the
  // synchronisation as a failure. `op` names the operation in the errors.
  Error Pages(const std::string& op, const Request& request, const Take& take);
  // The end of a synchronisation that started at `started` (`began` on the
  // steady clock) and ended with `err`: on success the sync time becomes
  // `started`; on a failure it stays, the pages stored stay, and the failure
  // is logged. Either way its duration is kept for ReadFreshness.
  Error Finish(const std::string& op, const models::VeskTime& started, std::chrono::steady_clock::time_point began,
               Error err);

  std::shared_ptr<CatalogRepository> repository_;
  const Envelopes envelopes_;
  const remote::Limits limits_;
  std::atomic<double> last_took_seconds_{0};
};

// The decoding of a list answer shared by both synchronisations: the full
// list when it has records, else the changes list, else an empty page.
Result<EntryPage> UnmarshallListResponse(const Traits& traits, std::string_view body);

}  // namespace vesk::catalog
