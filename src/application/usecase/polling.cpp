// The result worker: polls submitted applications and moves them on.
#include <cstdio>

#include "application/usecase/application_usecase.h"
#include "application/usecase/envelopes.h"
#include "application/usecase/fault.h"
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
  a.ResultRawXML = WithoutApiKey(std::move(answer->body), api_key_());
  Result<models::Response> r = UnmarshallResultResponse(a.ResultRawXML);
  if (!r.ok()) return Unreadable(a, r.error());
  // Only a status the service defines moves the application on: a fault
  // answered with 200 carries none, and must not pass for a completion.
  const std::string& status = r->Status;
  if (status != kInProcess && status != kAccepted && status != kRejected && status != kCompleted) {
    return Unreadable(a, Error::New("the result carries no application status the service defines (\"" + status +
                                    "\")" + FaultText(a.ResultRawXML)));
  }
  if (status == kCompleted && !HoldsList(a.ResultRawXML, a.Type)) {
    return Unreadable(a, Error::New("the completed result of a " + a.Type + " application holds no list"));
  }
  a.Count = 0;
  a.ErrorCode = r->Error.Code;
  a.ErrorValue = r->Error.Value;

  // "ACCEPTED": still queued on the remote side, as pending as in process.
  if (status == kInProcess || status == kAccepted) {
    log::Trace(a.ResultRawXML);
    a.Status = std::string(kInProcess);
    ++a.Attempts;
    return Error::Wrap("Accepted Applications worker: cannot store application " + a.Id + ": ",
                       p_.applications->Store(a));
  }
  if (status == kRejected) {
    log::Info("Accepted Applications worker: Application Rejected", a.Id);
    return End(a, kRejected, /*release=*/true);
  }
  a.Status = std::string(kCompleted);
  return ProcessResult(a, *r);
}

Error applicationUsecase::Unreadable(models::Application& a, const Error& cause) {
  ++a.Count;
  a.ErrorCode.clear();
  a.ErrorValue = cause.Text();
  const std::string row = "Accepted Applications worker: the result of application " + a.Id + " is unreadable (" +
                          std::to_string(a.Count) + " of " + std::to_string(kUnreadablePolls) + " in a row): ";
  if (a.Count < kUnreadablePolls) {
    if (Error err = p_.applications->Store(a)) return Error::Wrap(row + "not counted: ", err);
    return Error::Wrap(row, cause);
  }
  const Error ended = Error::Wrap(row + "it ends " + std::string(kUnprocessable) + ": ", cause);
  if (Error err = End(a, kUnprocessable, /*release=*/false)) return Error::Wrap(ended.Text() + "\n\t", err);
  return ended;
}

Error applicationUsecase::End(models::Application& a, std::string_view status, bool release) {
  a.Status = std::string(status);
  // The application's end is stored even when the document cannot be read;
  // the document then keeps its status and the error is reported.
  Error unreadable;
  Error err = persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    if (Error e = p_.applications->StoreWithTx(a, tx)) return e;
    if (a.Type == kProcessIncoming) {
      Result<models::VetDocument> d =
          p_.vetdocuments->GetByUUIDWithTx(a.EnterpriseGUID, a.ReferencedDocumentID, tx);
      if (!d.ok()) {
        unreadable = Error::Wrap("cannot save referenced document status: ", d.error());
        return Error();
      }
      d->LocalStatus = a.Status;
      return p_.vetdocuments->StoreWithTx(*d, tx);
    }
    if (a.Type == kGetStockEntryList) {
      if (Error e = p_.stockentries->DropListingWithTx(a.EnterpriseGUID, tx)) return e;
    }
    const std::string_view lock = LockOf(a.Type);
    if (!release || lock.empty()) return Error();
    return p_.mybusinessentity_usecase->UnLockEnterpriseWithTx(a.EnterpriseGUID, lock, tx);
  });
  return err ? err : unreadable;
}

}  // namespace vesk::application
