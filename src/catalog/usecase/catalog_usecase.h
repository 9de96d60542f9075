// The use-case family of the six reference catalogs: full and incremental
// synchronisation from the remote service, single records fetched from it,
// lookups that fall back to it, and the catalog's store operations and sync
// time. Written once over a traits record (catalog/traits.h); every text
// names the member's own words ("GetUnitList", "Syncing Units since: ").
//
// Operation names: GetList, GetChangesList and GetByGUID are the member's
// Get<Singular>List, Get<Singular>ChangesList and Get<Singular>ByGUID.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "catalog/answers.h"
#include "catalog/repository/catalog_repository.h"
#include "catalog/usecase/envelopes.h"
#include "models/veskTime.h"
#include "persistence/transactions.h"

namespace vesk::catalog {

template <class C>
class Usecase {
 public:
  using T = typename C::Record;

  explicit Usecase(std::shared_ptr<Repository<C>> repository)
      : repository_(std::move(repository)), envelopes_(C::names) {}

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
  Result<T> GetByGUID(const std::string& guid);
  // From the store, else from the remote service.
  Result<T> FetchByGUID(const std::string& guid);

  Result<std::string> FetchByGUIDBlob(const std::string& guid);
  Result<std::vector<T>> FetchAll();
  Result<persistence::Blob> FetchAllBlob();
  Error Store(const T& record);
  Error StoreBatch(const std::vector<T>& records);
  Error Delete(const T& record);
  Error DeleteByGUID(const std::string& guid);
  Result<models::VeskTime> FetchSyncTime();
  Error SetSyncTime(const models::VeskTime& t);
  // Ten calendar years back, so the next incremental synchronisation asks
  // for every change of that time.
  Error ResetSyncTime();

 private:
  static constexpr const Names& names_ = C::names;

  // Requests pages of n records (n the page size in force), handing each
  // decoded page to `take`, which stores it in one transaction before the
  // next page is requested. The request offset is the number of records
  // received so far; the list is complete once it reaches the total the
  // last page reports. A page with no record is the end only as the first
  // answer with a total of 0 or none; anywhere else it would not move the
  // offset and ends the synchronisation as a failure. So does a page that
  // `take` cannot store. `op` names the operation in the errors.
  template <class Request, class Take>
  Error Pages(const std::string& op, Request request, Take take);
  // The end of a synchronisation that started at `started` and ended with
  // `err`: on success the sync time becomes `started`; on a failure it
  // stays, the pages stored stay, and the failure is logged.
  Error Finish(const std::string& op, const models::VeskTime& started, Error err);

  std::shared_ptr<Repository<C>> repository_;
  const Envelopes envelopes_;
};

// The decoding of a list answer shared by both synchronisations: the full
// list when it has records, else the changes list, else an empty page.
template <class C>
Result<Page<C>> UnmarshallListResponse(std::string_view body);

}  // namespace vesk::catalog
