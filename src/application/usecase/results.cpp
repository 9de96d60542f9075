// Completed results merged into the store, by kind of application.
#include <charconv>
#include <cstdint>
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

// The offset a list request asks for; -1 when it names none readable.
int64_t OffsetAsked(std::string_view data) {
  const size_t open = data.find(kOffsetStart);
  if (open == std::string_view::npos) return -1;
  const size_t from = open + kOffsetStart.size();
  const size_t close = data.find(kOffsetEnd, from);
  if (close == std::string_view::npos) return -1;
  int64_t offset = -1;
  const std::from_chars_result r = std::from_chars(data.data() + from, data.data() + close, offset);
  return r.ec == std::errc() && r.ptr == data.data() + close && offset >= 0 ? offset : -1;
}

// Where a list page stands in its chain. The service's numbers are added in
// 64 bits: a count and an offset near the top of their 32 bits must not
// overflow.
struct Step {
  int64_t asked = -1;  // the offset the page's request asked for; -1: none
  int64_t next = 0;    // the offset after the page
  bool last = false;   // the page reaches the list's total
};

Step StepOf(std::string_view data, const models::TotalCountOffset& page) {
  Step s;
  s.asked = OffsetAsked(data);
  s.next = int64_t{page.Count} + int64_t{page.Offset};
  s.last = s.next >= int64_t{page.Total};
  return s;
}

// Why the list cannot go on from this page; "" when it can. Every page must
// move the list forward: it is the page asked for, and it brings records
// unless it is the last. Otherwise the same page would be asked for again
// and again, holding the lock for ever.
std::string Stuck(const Step& s, const models::TotalCountOffset& page) {
  if (s.asked < 0) return "the page's request names no offset";
  if (int64_t{page.Offset} != s.asked) {
    return "the page asked for at offset " + std::to_string(s.asked) + " came at offset " +
           std::to_string(page.Offset);
  }
  if (!s.last && page.Count <= 0) {
    return "an empty page at offset " + std::to_string(page.Offset) + " of " + std::to_string(page.Total);
  }
  return "";
}

// The request of the page at `next`: a fresh transaction id, the same page
// size, the offset moved past this page.
std::string NextPageData(const std::string& data, const models::TotalCountOffset& page, int64_t next) {
  std::string out = replaceBetween(data, NewUUID(), kTransactionIdStart, kTransactionIdEnd);
  out = replaceBetween(out, std::to_string(page.Count), kCountStart, kCountEnd);
  return replaceBetween(out, std::to_string(next), kOffsetStart, kOffsetEnd);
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

Error applicationUsecase::WrongCount(models::Application& a, const std::string& why) {
  if (!why.empty()) {
    a.ErrorValue = "list of enterprise " + a.EnterpriseGUID + " stopped: " + why;
    log::Error(a.ErrorValue);
  }
  return End(a, kWrongCount, /*release=*/true);
}

Error applicationUsecase::FinishPage(models::Application& a, const models::TotalCountOffset& page, int64_t next,
                                     bool last, std::string_view lock, store::Tx& tx, bool& queued) {
  if (Error e = EndWithTx(a, tx)) return e;
  if (Error e = p_.mybusinessentity_usecase->UnLockEnterpriseWithTx(a.EnterpriseGUID, lock, tx)) return e;
  queued = false;
  if (last) return Error();
  // The next page is queued in the page's own transaction: a stop between
  // the two can neither lose the rest of the list nor leave it unlocked.
  models::Application following =
      Build(NextPageData(a.DataRawXML, page, next), a.Type, a.ReferencedDocumentID, a.EnterpriseGUID);
  if (Error e = NewWithTx(following, nullptr, tx)) {
    // The list ends here, its lock released; nothing of the attempt stays.
    log::Error(e.Text());
    return p_.applications->DeleteWithTx(following.Id, tx);
  }
  queued = true;
  return Error();
}

Error applicationUsecase::VetDocumentPage(models::Application& a, models::VetDocumentList& list) {
  const std::string_view lock = myBusinessEntity::kGetVetDocumentLock;
  if (static_cast<size_t>(list.Count) != Size(list.VetDocuments) || list.Count < 0) return WrongCount(a);
  const Step step = StepOf(a.DataRawXML, list);
  if (const std::string why = Stuck(step, list); !why.empty()) return WrongCount(a, why);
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
      d.LocalStatus = std::string(kIncoming);
      if (Error e = p_.vetdocuments->StoreWithTx(d, tx)) log::Error("vetDocument not stored: ", e.Text());
    }
    return FinishPage(a, list, step.next, step.last, lock, tx, queued);
  });
  if (!err && queued) log::Info("New application created on TOTAL COUNT OFFSET");
  return err;
}

Error applicationUsecase::StockEntryPage(models::Application& a, models::StockEntryList& list) {
  const std::string_view lock = myBusinessEntity::kGetStockEntryLock;
  if (static_cast<size_t>(list.Count) != Size(list.StockEntries) || list.Count < 0) return WrongCount(a);
  const Step step = StepOf(a.DataRawXML, list);
  if (const std::string why = Stuck(step, list); !why.empty()) return WrongCount(a, why);
  const std::string& enterprise = a.EnterpriseGUID;
  bool queued = false;
  size_t removed = 0;
  Error err = persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    // The chain's listing (see StockEntryRepository) begins with its first page.
    if (step.asked == 0) {
      if (Error e = p_.stockentries->BeginListingWithTx(enterprise, tx)) return e;
    }
    for (models::StockEntry& e : Items(list.StockEntries)) {
      e.EnterpriseGUID = enterprise;
      if (Error stored = p_.stockentries->StoreWithTx(e, tx)) return stored;
      if (Error noted = p_.stockentries->NoteListedWithTx(enterprise, e.GUID, tx)) return noted;
    }
    if (Error e = FinishPage(a, list, step.next, step.last, lock, tx, queued)) return e;
    if (queued) return Error();
    if (!step.last) return p_.stockentries->DropListingWithTx(enterprise, tx);
    // The whole chain is merged: what it did not list is gone from the stock.
    Result<size_t> gone = p_.stockentries->RemoveUnlistedWithTx(enterprise, tx);
    removed = *gone;
    return gone.error();
  });
  if (err) return err;
  log::Info("Stock entries saved to db total, count, offset:", list.Total, list.Count, list.Offset);
  if (removed > 0) log::Info("Stock entries no longer listed removed: ", removed, " of enterprise ", enterprise);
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
