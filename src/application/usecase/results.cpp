// Completed results merged into the store, by kind of application.
#include <span>

#include "application/usecase/application_usecase.h"
#include "application/usecase/kinds.h"
#include "base/uuid.h"
#include "config/params.h"
#include "log/log.h"
#include "myBusinessEntity/usecase/locks.h"
#include "persistence/transactions.h"

namespace vesk::application {
namespace {

template <class T>
size_t Size(const std::optional<std::vector<T>>& items) {
  return items ? items->size() : 0;
}

// The items of a list, none when the list is absent.
template <class T>
std::span<T> Items(std::optional<std::vector<T>>& items) {
  return items ? std::span<T>(*items) : std::span<T>();
}

// The request of the page after `page`: a fresh transaction id, the same
// page size, the offset moved past this page.
std::string NextPageData(const std::string& data, const models::TotalCountOffset& page) {
  std::string next = replaceBetween(data, NewUUID(), kTransactionIdStart, kTransactionIdEnd);
  next = replaceBetween(next, std::to_string(page.Count), kCountStart, kCountEnd);
  return replaceBetween(next, std::to_string(page.Count + page.Offset), kOffsetStart, kOffsetEnd);
}

bool IsOwnEnterprise(const std::string& guid) {
  const std::shared_ptr<const models::MyBusinessEntity> own = config::Settings().MyBusinessEntity.Get();
  return own->Enterprises && own->Enterprises->contains(guid);
}

}  // namespace

Error applicationUsecase::ProcessResult(models::Application& a, models::Response& r) {
  models::ApplicationResult& result = r.Result;
  if (a.Type == kProcessIncoming) return ProcessIncomingDone(a);
  if (a.Type == kGetVetDocumentList) return VetDocumentPage(a, result.GetVetDocumentListResponse.VetDocumentList);
  if (a.Type == kGetStockEntryList) return StockEntryPage(a, result.GetStockEntryListResponse.StockEntryList);
  if (a.Type == kResolveDiscrepancy) return DiscrepancyResolved(a, result.ResolveDiscrepancyResponse.StockEntryList);
  return Error::New("Accepted Applications worker: no result processing for application type \"" + a.Type + "\"");
}

Error applicationUsecase::EndWithTx(const models::Application& a, store::Tx& tx) {
  if (config::Settings().RunLevel.S.Get()->RemoveCompletedApplications) {
    return p_.applications->DeleteWithTx(a.Id, tx);
  }
  return p_.applications->StoreWithTx(a, tx);
}

Error applicationUsecase::ProcessIncomingDone(models::Application& a) {
  Error err = persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    if (Error e = p_.vetdocuments->DeleteByUUIDWithTx(a.EnterpriseGUID, a.ReferencedDocumentID, tx)) return e;
    return EndWithTx(a, tx);
  });
  if (!err) log::Info("VetDocument Utilized: ", a.ReferencedDocumentID);
  return err;
}

Error applicationUsecase::WrongCount(models::Application& a, std::string_view lock) {
  a.Status = std::string(kWrongCount);
  return StoreReleasing(a, lock);
}

Error applicationUsecase::FinishPage(models::Application& a, const models::TotalCountOffset& page,
                                     std::string_view lock, store::Tx& tx, bool& queued) {
  if (Error e = EndWithTx(a, tx)) return e;
  if (Error e = p_.mybusinessentity_usecase->UnLockEnterpriseWithTx(a.EnterpriseGUID, lock, tx)) return e;
  queued = false;
  if (page.Count + page.Offset >= page.Total) return Error();
  if (page.Count <= 0) {
    // A page that brings nothing would be asked for again and again.
    log::Error("list of ", a.EnterpriseGUID, " ends early: an empty page at offset ", page.Offset, " of ", page.Total);
    return Error();
  }
  // The next page is queued in the page's own transaction: a stop between
  // the two can neither lose the rest of the list nor leave it unlocked.
  models::Application next = Build(NextPageData(a.DataRawXML, page), a.Type, a.ReferencedDocumentID, a.EnterpriseGUID);
  if (Error e = NewWithTx(next, nullptr, tx)) {
    // The list ends here, its lock released; nothing of the attempt stays.
    log::Error(e.Text());
    return p_.applications->DeleteWithTx(next.Id, tx);
  }
  queued = true;
  return Error();
}

Error applicationUsecase::VetDocumentPage(models::Application& a, models::VetDocumentList& list) {
  const std::string_view lock = myBusinessEntity::kGetVetDocumentLock;
  if (static_cast<size_t>(list.Count) != Size(list.VetDocuments) || list.Count < 0) return WrongCount(a, lock);
  log::Info("ВСД получены и обработаны. Total Count Offset: ", list.Total, list.Count, list.Offset);
  bool queued = false;
  Error err = persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    for (models::VetDocument& d : Items(list.VetDocuments)) {
      const std::string& consignee = d.CertifiedConsignment.Consignee.Enterprise.GUID;
      if (!IsOwnEnterprise(consignee)) {
        log::Error("!!!!! НАЙДЕНЫ ВСД ДЛЯ НЕАКТИВНОЙ ПЛОЩАДКИ, ЛИБО ПЛОЩАДКИ ДВОЙНИКА  !!!!!");
        continue;
      }
      // A document already stored keeps its local status. It is looked up
      // where it would be stored: under its consignee enterprise.
      if (p_.vetdocuments->GetByUUIDWithTx(consignee, d.UUID, tx).ok()) continue;
      d.LocalStatus = "INCOMING";
      if (Error e = p_.vetdocuments->StoreWithTx(d, tx)) log::Error("vetDocument not stored: ", e.Text());
    }
    return FinishPage(a, list, lock, tx, queued);
  });
  if (!err && queued) log::Info("New application created on TOTAL COUNT OFFSET");
  return err;
}

Error applicationUsecase::StockEntryPage(models::Application& a, models::StockEntryList& list) {
  const std::string_view lock = myBusinessEntity::kGetStockEntryLock;
  if (static_cast<size_t>(list.Count) != Size(list.StockEntries) || list.Count < 0) return WrongCount(a, lock);
  bool queued = false;
  Error err = persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    for (models::StockEntry& e : Items(list.StockEntries)) {
      e.EnterpriseGUID = a.EnterpriseGUID;
      if (Error stored = p_.stockentries->StoreWithTx(e, tx)) return stored;
    }
    return FinishPage(a, list, lock, tx, queued);
  });
  if (err) return err;
  log::Info("Stock entries saved to db total, count, offset:", list.Total, list.Count, list.Offset);
  if (queued) log::Info("New application created on TOTAL COUNT OFFSET");
  return Error();
}

Error applicationUsecase::DiscrepancyResolved(models::Application& a, models::StockEntryList& list) {
  // One transaction: the entries and the application's end together, also
  // when the result holds no entry.
  return persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    for (models::StockEntry& e : Items(list.StockEntries)) {
      e.EnterpriseGUID = a.EnterpriseGUID;
      Error err = e.Batch.Volume == 0 ? p_.stockentries->DeleteByGUIDWithTx(e.EnterpriseGUID, e.GUID, tx)
                                      : p_.stockentries->StoreWithTx(e, tx);
      if (err) return err;
    }
    return p_.applications->StoreWithTx(a, tx);
  });
}

}  // namespace vesk::application
