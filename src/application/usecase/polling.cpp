// The result worker: polls submitted applications and moves them on.
#include <cstdio>

#include "application/usecase/application_usecase.h"
#include "application/usecase/envelopes.h"
#include "application/usecase/kinds.h"
#include "config/params.h"
#include "log/escape.h"
#include "log/log.h"
#include "persistence/transactions.h"
#include "remote/client.h"
#include "xml/decode.h"

namespace vesk::application {

Result<models::Response> applicationUsecase::UnmarshallResultResponse(std::string_view body) {
  models::Response r;
  if (Error err = xml::DecodeEnvelope(body, r)) return err;
  return r;
}

void applicationUsecase::AcceptedApplicationWorker() {
  for (;;) {
    SleepWorkerPause();
    AcceptedCycle();
  }
}

void applicationUsecase::AcceptedCycle() {
  Result<std::vector<models::Application>> in_process = p_.applications->GetByStatus(std::string(kInProcess));
  Result<std::vector<models::Application>> due = p_.applications->GetByStatus(std::string(kAccepted));
  for (models::Application& a : *in_process) due->push_back(std::move(a));
  log::Info("Total ACCEPTED or IN_PROCESS applications: ", due->size());
  for (models::Application& a : *due) {
    std::fprintf(stderr, "%s %s %d\n", log::Escaped(a.ApplicationID).c_str(), log::Escaped(a.Status).c_str(),
                 a.Attempts);
    if (Error err = DoAcceptedApplicationRequest(std::move(a))) log::Error(err.Text());
  }
}

Error applicationUsecase::DoAcceptedApplicationRequest(models::Application a) {
  const config::Params& settings = config::Settings();
  Result<remote::Answer> answer =
      remote::PostApplication(settings.URL_ApplicationService, WithApiKey(a.GetResultRequestRawXML, api_key_()),
                              remote::Options::FromSettings());
  if (!answer.ok()) return answer.error();
  if (answer->status != 200) return Error::New("Bad http status:" + answer->status_line);
  a.ResultRawXML = std::move(answer->body);
  Result<models::Response> r = UnmarshallResultResponse(a.ResultRawXML);
  if (!r.ok()) return r.error();
  a.ErrorCode = r->Error.Code;
  a.ErrorValue = r->Error.Value;

  if (r->Status == kInProcess) {
    log::Trace(a.ResultRawXML);
    a.Status = std::string(kInProcess);
    ++a.Attempts;
    return Error::Wrap("Accepted Applications worker: cannot store application " + a.Id + ": ",
                       p_.applications->Store(a));
  }
  if (r->Status == kRejected) return Rejected(a);
  a.Status = std::string(kCompleted);
  return ProcessResult(a, *r);
}

Error applicationUsecase::Rejected(models::Application& a) {
  a.Status = std::string(kRejected);
  log::Info("Accepted Applications worker: Application Rejected", a.Id);
  if (const std::string_view lock = LockOf(a.Type); !lock.empty()) return StoreReleasing(a, lock);
  if (a.Type != kProcessIncoming) return p_.applications->Store(a);
  // The rejection is stored even when the document cannot be read; the
  // document then keeps its status and the error is reported.
  Error unreadable;
  Error err = persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    if (Error e = p_.applications->StoreWithTx(a, tx)) return e;
    Result<models::VetDocument> d = p_.vetdocuments->GetByUUIDWithTx(a.EnterpriseGUID, a.ReferencedDocumentID, tx);
    if (!d.ok()) {
      unreadable = d.error();
      return Error();
    }
    d->LocalStatus = std::string(kRejected);
    return p_.vetdocuments->StoreWithTx(*d, tx);
  });
  return err ? err : unreadable;
}

Error applicationUsecase::StoreReleasing(const models::Application& a, std::string_view lock) {
  return persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    if (Error e = p_.applications->StoreWithTx(a, tx)) return e;
    return p_.mybusinessentity_usecase->UnLockEnterpriseWithTx(a.EnterpriseGUID, lock, tx);
  });
}

}  // namespace vesk::application
