// The outgoing worker: submits "OUTGOING" applications.
#include "application/usecase/application_usecase.h"
#include "application/usecase/envelopes.h"
#include "application/usecase/fault.h"
#include "application/usecase/statuses.h"
#include "config/params.h"
#include "log/log.h"
#include "remote/client.h"

namespace vesk::application {

void applicationUsecase::OutgoingCycle() {
  Result<std::vector<models::Application>> due = p_.applications->GetByStatus(std::string(kOutgoing));
  log::Info("Total outgoing applications: ", due->size());
  for (models::Application& a : *due) DoOutgoingApplicationRequest(std::move(a));
}

void applicationUsecase::DoOutgoingApplicationRequest(models::Application a) {
  const config::Params& settings = config::Settings();
  Result<remote::Answer> answer = remote::PostApplication(
      settings.URL_ApplicationService, WithApiKey(a.RequestRawXML, api_key_()), remote::Options::FromSettings(p_.limits));
  if (!answer.ok()) {
    log::Error("Outgoing Application request error (network): ", answer.error().Text());
    return;
  }
  // From here on the service has answered, and whatever the answer the
  // application is not sent again: a second submission would be a second
  // application on the remote side.
  a.ResponseRawXML = WithoutApiKey(std::move(answer->body), api_key_());
  if (answer->status != 200) {
    log::Error("Outgoing Application request error, STATUS:", answer->status);
    return Refused(a, "");
  }
  Result<models::Envelope> e = UnmarshallResponse<models::Envelope>(a.ResponseRawXML);
  if (!e.ok()) {
    log::Error("Outgiong application response unmarshall error", e.error().Text());
    return Refused(a, e.error().Text());
  }
  if (e->Status.empty()) {
    // A fault answered with 200, or an answer of another operation: no
    // worker would ever take the application up again.
    const std::string why = "the submission's answer carries no application status" + FaultText(a.ResponseRawXML);
    log::Error("Outgoing Application ", a.Id, ": ", why);
    return Refused(a, why);
  }
  a.ApplicationID = e->ApplicationID;
  a.Status = e->Status;
  a.RcvDate = e->RcvDate;
  a.GetResultRequestRawXML = ResultRequestEnvelope(a.ApiKey, a.IssuerId, a.ApplicationID);
  if (Error err = p_.applications->Store(a)) {
    log::Error("Outgoing Application: cannot store the accepted application ", a.Id, ": ", err.Text());
    return;
  }
  Tell(Event::kSubmitted, a.Type);
}

void applicationUsecase::Refused(models::Application& a, std::string why) {
  if (!why.empty()) a.ErrorValue = std::move(why);
  if (Error err = End(a, kUnprocessable, /*release=*/false)) {
    log::Error("Outgoing Application: ", err.Text());
  }
}

}  // namespace vesk::application
