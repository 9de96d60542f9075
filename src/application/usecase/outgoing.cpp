// The outgoing worker: submits "OUTGOING" applications.
#include <chrono>
#include <thread>

#include "application/usecase/application_usecase.h"
#include "application/usecase/envelopes.h"
#include "application/usecase/kinds.h"
#include "config/params.h"
#include "log/log.h"
#include "persistence/transactions.h"
#include "remote/client.h"
#include "xml/decode.h"

namespace vesk::application {

void applicationUsecase::SleepWorkerPause() {
  std::this_thread::sleep_for(std::chrono::seconds(config::Settings().RunLevel.S.Get()->WorkerPause));
}

Result<models::Envelope> applicationUsecase::UnmarshallApplicationResponse(std::string_view body) {
  models::Envelope e;
  if (Error err = xml::DecodeEnvelope(body, e)) return err;
  return e;
}

void applicationUsecase::OutgoingApplicationWorker() {
  for (;;) {
    SleepWorkerPause();
    OutgoingCycle();
  }
}

void applicationUsecase::OutgoingCycle() {
  Result<std::vector<models::Application>> due = p_.applications->GetByStatus(std::string(kOutgoing));
  log::Info("Total outgoing applications: ", due->size());
  for (models::Application& a : *due) DoOutgoingApplicationRequest(std::move(a));
}

void applicationUsecase::DoOutgoingApplicationRequest(models::Application a) {
  const config::Params& settings = config::Settings();
  Result<remote::Answer> answer = remote::PostApplication(
      settings.URL_ApplicationService, WithApiKey(a.RequestRawXML, api_key_()), remote::Options::FromSettings());
  if (!answer.ok()) {
    log::Error("Outgoing Application request error (network): ", answer.error().Text());
    return;
  }
  a.ResponseRawXML = std::move(answer->body);

  if (answer->status == 200) {
    Result<models::Envelope> e = UnmarshallApplicationResponse(a.ResponseRawXML);
    if (!e.ok()) {
      log::Error("Outgiong application response unmarshall error", e.error().Text());
      return;
    }
    a.ApplicationID = e->ApplicationID;
    a.Status = e->Status;
    a.RcvDate = e->RcvDate;
    a.GetResultRequestRawXML = ResultRequestEnvelope(a.ApiKey, a.IssuerId, a.ApplicationID);
    if (Error err = p_.applications->Store(a)) {
      log::Error("Outgoing Application: cannot store the accepted application ", a.Id, ": ", err.Text());
    }
    return;
  }

  log::Error("Outgoing Application request error, STATUS:", answer->status);
  a.Status = std::string(kUnprocessable);
  // The refused acceptance's document shares the application's fate, in the
  // same transaction.
  Error err = persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    if (a.Type == kProcessIncoming) {
      Result<models::VetDocument> d = p_.vetdocuments->GetByUUIDWithTx(a.EnterpriseGUID, a.ReferencedDocumentID, tx);
      if (!d.ok()) return Error::Wrap("Outgoing Application: cannot save referenced document status: ", d.error());
      d->LocalStatus = std::string(kUnprocessable);
      if (Error e = p_.vetdocuments->StoreWithTx(*d, tx)) return e;
    }
    return p_.applications->StoreWithTx(a, tx);
  });
  if (err) log::Error(err.Text());
}

}  // namespace vesk::application
