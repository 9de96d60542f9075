/*
 * Implements the document use case: queueing the first list request, reading stored documents, and
 * queueing acceptances. Queued work goes through applicationUcase_ under kGetVetDocumentList or
 * kProcessIncoming, and reads and writes go through vetDocumentRepo_. Settings are read on each
 * call, so a change shows on the next call. ProcessIncoming reads each document before building
 * its request and sends only those whose local status is kIncoming.
 */
#include "vetDocument/usecase/vetDocument_usecase.h"

#include <cstdio>

#include "application/usecase/list_request.h"
#include "base/uuid.h"
#include "config/params.h"
#include "log/log.h"
#include "nxml/escape.h"
#include "nxml/nxml.h"
#include "vetDocument/usecase/acceptance.h"
#include "vetDocument/usecase/kinds.h"

namespace vesk::vetDocument {
namespace {

// The same operation name opens and closes the request, through ListRequestStart and
// ListRequestEnd.
constexpr std::string_view kListOperation = "vesk:getVetDocumentListRequest";

// Overwrites the document's DateOfProduction and ExpiryDate with texts of its batch's dates. Both
// are formatted the same way, chosen by the flag.
void FillDisplayDates(models::VetDocument& d, bool expiry_date_as_first_date) {
  const models::Batch& b = d.CertifiedConsignment.Batch;
  d.DateOfProduction = b.DateOfProduction.String(expiry_date_as_first_date);
  d.ExpiryDate = b.ExpiryDate.String(expiry_date_as_first_date);
}

}  // namespace

// Asks for confirmed incoming documents of one enterprise, issued from kDayStart of start_date on.
// start_date and entguid are escaped, so a '<' or '&' in them cannot break the body.
std::string VetDocumentListRequest(std::string_view login, std::string_view entguid, int count,
                                   std::string_view start_date) {
  std::string s = application::ListRequestStart(kListOperation, login, count);
  s.append("  <vd:vetDocumentType>INCOMING</vd:vetDocumentType>\n");
  s.append("  <vd:vetDocumentStatus>CONFIRMED</vd:vetDocumentStatus>\n");
  s.append("  <vd:issueDateInterval>\n    <bs:beginDate>").append(nxml::Escaped(start_date));
  s.append(application::kDayStart).append("</bs:beginDate>\n  </vd:issueDateInterval>\n");
  s.append("  <dt:enterpriseGuid>").append(nxml::Escaped(entguid)).append("</dt:enterpriseGuid>\n");
  return s.append(application::ListRequestEnd(kListOperation));
}

// The list covers the whole enterprise, so no document UUID and no document are passed.
Error vetDocumentUsecase::FetchAllIncomingFromVesk(const std::string& login, const std::string& entguid) {
  const std::shared_ptr<const models::RunLevelSettings> s = config::Settings().RunLevel.S.Get();
  return applicationUcase_->New(VetDocumentListRequest(login, entguid, s->VDCount, s->VDStartDate),
                                kGetVetDocumentList, "", entguid, nullptr);
}

Result<std::unique_ptr<json::Pieces>> vetDocumentUsecase::GetByEnterpriseGuid(const std::string& entguid) {
  // Read at the moment of the call, so that a change of the settings shows
  // in the next listing.
  const bool first_date = config::Settings().RunLevel.S.Get()->ExpiryDateAsFirstDate;
  return vetDocumentRepo_->StreamByEnterprise(
      entguid, [first_date](models::VetDocument& d) { FillDisplayDates(d, first_date); });
}

Result<models::VetDocument> vetDocumentUsecase::GetByUUID(const std::string& entguid, const std::string& uuid) {
  return vetDocumentRepo_->GetByUUID(entguid, uuid);
}

Error vetDocumentUsecase::DeleteAll(const std::string& entguid) { return vetDocumentRepo_->DeleteAll(entguid); }

// The error is logged here and then returned unchanged to the caller.
Error vetDocumentUsecase::Store(const models::VetDocument& d) {
  Error err = vetDocumentRepo_->Store(d);
  if (err) log::Error(err.Text());
  return err;
}

Error vetDocumentUsecase::ProcessIncoming(const std::string& login, const std::string& entguid,
                                          const std::vector<std::string>& uuids) {
  const config::Params& settings = config::Settings();
  for (const std::string& uuid : uuids) {
    // A document that cannot be read is logged and skipped. The later UUIDs are still handled.
    Result<models::VetDocument> d = vetDocumentRepo_->GetByUUID(entguid, uuid);
    if (!d.ok()) {
      log::Error(d.error().Text());
      continue;
    }
    if (d->LocalStatus != kIncoming) continue;
    // Each acceptance gets a fresh UUID from NewUUID and the current time, together with the
    // configured user login and inspection result.
    const Acceptance a{NewUUID(), login, models::VeskTime::Now().String(), settings.UserLogin,
                       settings.RunLevel.S.Get()->VetInspectionResult};
    Result<std::string> text = nxml::MarshalIndent(AcceptanceRequest(*d, uuid, a), " ", " ");
    if (!text.ok()) {
      // A request that cannot be written is reported on stderr and skipped.
      std::fprintf(stderr, "%s\n", text.error().Text().c_str());
      continue;
    }
    std::fprintf(stderr, "%s\n", text->c_str());
    // The request is queued under the document's own UUID, and the document that was read is
    // passed along.
    Error err = applicationUcase_->New(*text, kProcessIncoming, d->UUID, entguid, &*d);
    // The status is tested again where it changes; an overlapping call that
    // took the document first leaves nothing for this one to do.
    if (err.SameAs(ErrNotIncoming())) continue;
    // Any other queueing error ends the loop. Acceptances queued before it stay queued, and later
    // UUIDs are not tried.
    if (err) return err;
  }
  return Error();
}

}  // namespace vesk::vetDocument
