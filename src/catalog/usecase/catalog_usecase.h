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
  // requested; then the sync time is set. Never deletes.
  Error GetList();
  // Every change since the sync time: the last version of each record is
  // stored when active and deleted when not; then the sync time is set.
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

  // Requests pages at offsets 0, n, 2n, ... (n the page size in force),
  // handing each decoded page to `take`, until a page's count plus offset
  // reaches its total. `op` names the operation in the errors.
  template <class Request, class Take>
  Error Pages(const std::string& op, Request request, Take take);

  std::shared_ptr<Repository<C>> repository_;
  const Envelopes envelopes_;
};

// The decoding of a list answer shared by both synchronisations: the full
// list when it has records, else the changes list, else an empty page.
template <class C>
Result<Page<C>> UnmarshallListResponse(std::string_view body);

}  // namespace vesk::catalog
