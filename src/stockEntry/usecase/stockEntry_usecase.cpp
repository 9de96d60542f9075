/*
 * Builds the request bodies of the stock-entry operations and hands each to the application use
 * case, which receives it with an operation kind and the enterprise GUID. Reads and stores go
 * straight to the stock-entry repository. The list request is put together from string pieces
 * around the shared list header and footer. The inventory requests are marshalled from records
 * that carry a fresh UUID, the login, the enterprise and the current time.
 */
#include "stockEntry/usecase/stockEntry_usecase.h"

#include "application/usecase/list_request.h"
#include "base/uuid.h"
#include "config/params.h"
#include "log/log.h"
#include "nxml/escape.h"
#include "nxml/nxml.h"
#include "stockEntry/usecase/inventory.h"
#include "stockEntry/usecase/kinds.h"

namespace vesk::stockEntry {
namespace {

// The same name goes to both ListRequestStart and ListRequestEnd, so the opening and closing of
// the body always match.
constexpr std::string_view kListOperation = "vesk:getStockEntryListRequest";

// The inventory requests are written from fixed records; a writer that
// fails on them is broken beyond what a caller could handle.
template <class T>
std::string Written(const T& request) {
  // The text has no prefix and a two-space indent, and log::Fatal ends the process on failure, so
  // a caller always gets text.
  Result<std::string> text = nxml::MarshalIndent(request, "", "  ");
  if (!text.ok()) log::Fatal(text.error().Text());
  return std::move(text).value();
}

// Each call draws a new UUID, so two requests differ even when login, enterprise and time are the
// same.
Inventory Now(const std::string& login, const std::string& entguid) {
  return Inventory{NewUUID(), login, entguid, models::VeskTime::Now()};
}

}  // namespace

std::string StockEntryListRequest(std::string_view login, std::string_view entguid, int count,
                                  std::string_view start_date, const models::VeskTime& end) {
  std::string s = application::ListRequestStart(kListOperation, login, count);
  s.append("  <dt:enterpriseGuid>").append(nxml::Escaped(entguid)).append("</dt:enterpriseGuid>\n");
  s.append("  <vesk:searchPattern>\n    <vd:blankFilter>NOT_BLANK</vd:blankFilter>\n");
  // start_date is written as a bare day followed by application::kDayStart, and the end as the
  // full text of `end`. The enterprise GUID and the start date are escaped before they are
  // appended.
  s.append("    <vd:receiptDateInterval>\n      <bs:beginDate>").append(nxml::Escaped(start_date));
  s.append(application::kDayStart).append("</bs:beginDate>\n      <bs:endDate>").append(end.String());
  s.append("</bs:endDate>\n    </vd:receiptDateInterval>\n  </vesk:searchPattern>\n");
  return s.append(application::ListRequestEnd(kListOperation));
}

Error stockEntryUsecase::GetStockEntryListOperation(const std::string& login, const std::string& entguid) {
  // Count and start date are both read from this one snapshot, so they come from the same settings
  // even if the settings change during the call.
  const std::shared_ptr<const models::RunLevelSettings> s = config::Settings().RunLevel.S.Get();
  const std::string body =
      StockEntryListRequest(login, entguid, s->JournalCount, s->JournalStartDate, models::VeskTime::Now());
  // Whatever New returns is the result; nothing else is done here on failure.
  return applicationUcase_->New(body, kGetStockEntryList, "", entguid, nullptr);
}

Result<std::unique_ptr<json::Pieces>> stockEntryUsecase::GetByEnterpriseGuid(const std::string& entguid) {
  // The callback leaves each entry unchanged, so entries stream exactly as the repository holds
  // them.
  return stockEntryRepo_->StreamByEnterprise(entguid, [](models::StockEntry&) {});
}

Result<models::StockEntry> stockEntryUsecase::GetByGUID(const std::string& entguid, const std::string& guid) {
  return stockEntryRepo_->GetByGUID(entguid, guid);
}

Error stockEntryUsecase::ResolveDiscrepancyOperation(const std::string& login, const std::string& entguid,
                                                     const std::string& guid, float volume) {
  Result<models::StockEntry> e = stockEntryRepo_->GetByGUID(entguid, guid);
  if (!e.ok()) return e.error();
  // The request is built from the entry as read now, together with the counted volume.
  const std::string text = Written(DiscrepancyRequest(*e, volume, Now(login, entguid)));
  return applicationUcase_->New(text, kResolveDiscrepancy, "", entguid, nullptr);
}

Error stockEntryUsecase::Store(const models::StockEntry& e) {
  // The error is logged here and also returned to the caller.
  Error err = stockEntryRepo_->Store(e);
  if (err) log::Error(err.Text());
  return err;
}

Error stockEntryUsecase::PrepareOutgoingConsignmentOperation(const std::string& login, const std::string& entguid,
                                                             const std::string&) {
  // The issuer comes from the configuration, which is read again on each call.
  const std::string text = Written(OutgoingConsignmentRequest(config::Settings().IssuerID, Now(login, entguid)));
  return applicationUcase_->New(text, kOutgoingConsignment, "", entguid, nullptr);
}

}  // namespace vesk::stockEntry
