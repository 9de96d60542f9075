/*
 * Keeps the stored record of the own business entity and the lock flags of its enterprises. At
 * start, CheckActivityLocationList loads the record, or builds it from the remote list keeping
 * only active enterprises. It then clears every entry, caches catalog records, and stores the
 * result before publishing it to Settings and creating its buckets. Each lock operation reads the
 * record stored under Settings().IssuerID in the given transaction, finds the entry with Entry and
 * the flag with LockFlag, and writes the whole record back. FetchEnterprises adds per-enterprise
 * counts from the Counts callbacks without storing them.
 */
#include "myBusinessEntity/usecase/myBusinessEntity_usecase.h"

#include <cstdio>

#include "config/params.h"
#include "config/registry.h"
#include "log/escape.h"
#include "log/log.h"
#include "myBusinessEntity/usecase/activity_location.h"
#include "myBusinessEntity/usecase/locks.h"
#include "persistence/transactions.h"

namespace vesk::myBusinessEntity {
namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }

// The entry of an own enterprise; null for any other GUID.
models::MyEnterprise* Entry(models::MyBusinessEntity& be, const std::string& entguid) {
  // Enterprises is optional; a record without the map has no own enterprise at all.
  if (!be.Enterprises) return nullptr;
  auto it = be.Enterprises->find(entguid);
  return it == be.Enterprises->end() ? nullptr : &it->second;
}

}  // namespace

MyBusinessEntityUsecase::MyBusinessEntityUsecase(std::shared_ptr<MyBusinessEntityRepository> repo,
                                                 std::shared_ptr<catalog::EnterpriseRepository> enterprises,
                                                 Counts counts,
                                                 std::shared_ptr<catalog::EnterpriseUsecase> enterprise_usecase,
                                                 remote::Limits limits)
    : repo_(std::move(repo)),
      enterprises_(std::move(enterprises)),
      counts_(std::move(counts)),
      enterprise_usecase_(std::move(enterprise_usecase)),
      limits_(limits) {}

// Only page_size is set, so the listing is capped at the default kMostActivityLocations. A failed
// fetch is returned unstored; a failed StoreBatch comes back with the complete list.
Result<std::vector<models::Enterprise>> MyBusinessEntityUsecase::GetActivityLocationList() {
  const config::Params& settings = config::Settings();
  Result<std::vector<models::Enterprise>> list = FetchActivityLocations(
      settings.URL_EnterpriseService, settings.IssuerID, {.page_size = config::Int(config::kEnterpriseServiceCount)}, limits_);
  if (!list.ok()) return list;
  Error stored = enterprises_->StoreBatch(*list);
  return {std::move(list).value(), stored};
}

Result<models::MyBusinessEntity> MyBusinessEntityUsecase::FromRemote(const std::string& guid) {
  log::Info("No myBusinessEntity found in database, requesting from Vesk...");
  Result<std::vector<models::Enterprise>> list = GetActivityLocationList();
  if (!list.ok()) {
    log::Error(list.error());
    return list.error();
  }
  models::MyBusinessEntity be;
  be.GUID = guid;
  // The map is made even when no enterprise is active, so CheckActivityLocationList sees an empty
  // map and reports NO_ACTIVE_ENTERPRISES.
  be.Enterprises.emplace();
  for (const models::Enterprise& e : *list) {
    if (e.Active) {
      log::Info("Предприятие активно ", e.GUID, e.Name, " ", e.Address.AddressView);
      (*be.Enterprises)[e.GUID] =
          models::MyEnterprise{.GUID = e.GUID, .AddressView = e.Address.AddressView, .Name = e.Name};
    } else {
      log::Info("Предприятие не активно:", e.Name, e.Address.AddressView);
    }
  }
  return be;
}

void MyBusinessEntityUsecase::CacheEnterpriseRecords(const models::MyBusinessEntity& be) {
  // Dereferences Enterprises without a check; CheckActivityLocationList calls it only after
  // rejecting a missing or empty map.
  for (const auto& [guid, ent] : *be.Enterprises) {
    Result<models::Enterprise> record = enterprise_usecase_->FetchByGUID(guid);
    log::Trace("ent cached:", guid);
    // An enterprise whose record cannot be fetched is skipped, and the loop goes on with the next
    // one.
    if (record.ok()) (void)enterprises_->Store(*record);  // a failure leaves the catalog as it was
  }
}

Error MyBusinessEntityUsecase::CheckActivityLocationList(const std::string& guid) {
  Result<models::MyBusinessEntity> be = repo_->FetchByGUID(guid);
  // Any failed read, not only a missing record, falls back to the remote list.
  if (!be.ok()) be = FromRemote(guid);
  if (!be.ok()) return be.error();
  if (!be->Enterprises || be->Enterprises->empty()) return Error::New("NO_ACTIVE_ENTERPRISES");

  // Every start releases every lock.
  for (auto& [key, ent] : *be->Enterprises) {
    // Rebuilding the entry from GUID, AddressView and Name alone resets every other field to its
    // default, the lock flags included.
    ent = models::MyEnterprise{.GUID = ent.GUID, .AddressView = ent.AddressView, .Name = ent.Name};
  }
  log::Trace("caching myEnterprises for BusinessEntity guid: ", be->GUID);
  CacheEnterpriseRecords(*be);

  // The record is stored before Settings gets it and before the buckets are made, so a store
  // failure ends the process before either happens.
  if (Error err = repo_->Store(*be)) log::Fatal(err);
  config::Settings().MyBusinessEntity.Set(*be);
  if (Error err = repo_->VetDocumentsBucketsInit(*be)) log::Fatal(err);

  std::string listing = "Список площадок:\n";
  for (const auto& [key, ent] : *be->Enterprises) {
    listing += log::Escaped(ent.GUID + " " + ent.Name + " " + ent.AddressView) + "\n";
  }
  std::fputs(listing.c_str(), stderr);
  return Error();
}

Result<models::MyBusinessEntity> MyBusinessEntityUsecase::FetchEnterprises(const std::string& guid) {
  Result<models::MyBusinessEntity> be = repo_->FetchByGUID(guid);
  // A read error, or a record without a map, is returned unchanged.
  if (!be.ok() || !be->Enterprises) return be;
  for (auto& [key, ent] : *be->Enterprises) {
    // The counts are asked for on each call and are not written back.
    ent.TotalIncomingVD = counts_.documents(key);
    ent.TotalStockEntries = counts_.stock_entries(key);
  }
  return be;
}

Result<bool> MyBusinessEntityUsecase::IsOwnEnterpriseWithTx(const std::string& entguid, store::Tx& tx) {
  Result<models::MyBusinessEntity> be = repo_->FetchByGUIDWithTx(config::Settings().IssuerID, tx);
  if (!be.ok()) return Error::Wrap("the own business entity cannot be read: \n\t", be.error());
  return Entry(*be, entguid) != nullptr;
}

bool MyBusinessEntityUsecase::IsEnterpriseLockedWithTx(const std::string& entguid, std::string_view type,
                                                       store::Tx& tx) {
  Result<models::MyBusinessEntity> be = repo_->FetchByGUIDWithTx(config::Settings().IssuerID, tx);
  // An unreadable record counts as locked, so a caller checking before a list operation does not
  // start one.
  if (!be.ok()) return true;
  models::MyEnterprise absent;  // an enterprise without an entry holds no lock
  models::MyEnterprise* e = Entry(*be, entguid);
  // A type LockFlag does not know returns null, which counts as held for any enterprise.
  const bool* flag = LockFlag(e ? *e : absent, type);
  return flag == nullptr || *flag;
}

bool MyBusinessEntityUsecase::IsEnterpriseLocked(const std::string& entguid, std::string_view type) {
  bool locked = true;
  (void)persistence::View(repo_->db(), [&](store::Tx& tx) {
    locked = IsEnterpriseLockedWithTx(entguid, type, tx);
    return Error();
  });
  return locked;
}

Error MyBusinessEntityUsecase::LockEnterpriseWithTx(const std::string& entguid, std::string_view type, store::Tx& tx) {
  Result<models::MyBusinessEntity> be = repo_->FetchByGUIDWithTx(config::Settings().IssuerID, tx);
  if (!be.ok()) {
    log::Error(be.error());
    return be.error();
  }
  models::MyEnterprise* e = Entry(*be, entguid);
  // An enterprise that is not an own one returns success without writing anything.
  if (e == nullptr) return Error();
  // An unknown type changes no flag, but the unchanged record is still written below.
  if (bool* flag = LockFlag(*e, type)) *flag = true;
  std::string trace = "saving lock... " + log::Escaped(e->GUID) + " " + Bool(e->LockGetIncomingVD) + " " +
                      Bool(e->LockGetStockEntry) + "\n";
  // The write joins the caller's transaction, so it takes effect only when the caller commits.
  Error stored = repo_->StoreWithTx(*be, tx);
  // The trace lists every enterprise with only its LockGetIncomingVD flag, after the store has
  // been attempted.
  for (const auto& [key, ent] : *be->Enterprises) {
    trace += std::string(26, ' ') + log::Escaped(key) + " " + Bool(ent.LockGetIncomingVD) + "\n";
  }
  std::fputs(trace.c_str(), stderr);
  if (stored) log::Error(stored);
  return stored;
}

Error MyBusinessEntityUsecase::UnLockEnterpriseWithTx(const std::string& entguid, std::string_view type,
                                                      store::Tx& tx) {
  Result<models::MyBusinessEntity> be = repo_->FetchByGUIDWithTx(config::Settings().IssuerID, tx);
  if (!be.ok()) return be.error();
  models::MyEnterprise* e = Entry(*be, entguid);
  if (e == nullptr) return Error();
  if (bool* flag = LockFlag(*e, type)) *flag = false;
  (void)repo_->StoreWithTx(*be, tx);  // a release that cannot be stored is not reported
  return Error();
}

Error MyBusinessEntityUsecase::UnLockEnterprise(const std::string& entguid, std::string_view type) {
  // Returns whatever Update returns for the transaction that wraps the release.
  return persistence::Update(repo_->db(), [&](store::Tx& tx) { return UnLockEnterpriseWithTx(entguid, type, tx); });
}

}  // namespace vesk::myBusinessEntity
