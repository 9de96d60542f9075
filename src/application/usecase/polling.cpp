// The result worker: polls submitted applications and moves them on.
#include <cstdio>

#include "application/usecase/application_usecase.h"
#include "application/usecase/envelopes.h"
#include "application/usecase/fault.h"
#include "application/usecase/statuses.h"
#include "config/params.h"
#include "log/escape.h"
#include "log/log.h"
#include "persistence/transactions.h"
#include "remote/client.h"

namespace vesk::application {

// Polls ACCEPTED applications first, then IN_PROCESS ones; an application's error is logged and
// the cycle goes on with the next.
void applicationUsecase::AcceptedCycle() {
  Result<std::vector<models::Application>> in_process = p_.applications->GetByStatus(std::string(kInProcess));
  Result<std::vector<models::Application>> due = p_.applications->GetByStatus(std::string(kAccepted));
  for (models::Application& a : *in_process) due->push_back(std::move(a));
  log::Info("Total ACCEPTED or IN_PROCESS applications: ", due->size());
  for (models::Application& a : *due) {
    // Each polled application also goes to stderr as escaped id, status and attempts, one line
    // each.
    std::fprintf(stderr, "%s %s %d\n", log::Escaped(a.ApplicationID).c_str(), log::Escaped(a.Status).c_str(),
                 a.Attempts);
    if (Error err = DoAcceptedApplicationRequest(std::move(a))) log::Error(err.Text());
  }
}

Error applicationUsecase::DoAcceptedApplicationRequest(models::Application a) {
  const config::Params& settings = config::Settings();
  Result<remote::Answer> answer =
      remote::PostApplication(settings.URL_ApplicationService, WithApiKey(a.GetResultRequestRawXML, api_key_()),
                              remote::Options::FromSettings(p_.limits));
  // A network failure returns before kPolled, so that event counts only answers; the application
  // is left as it was.
  if (!answer.ok()) return answer.error();
  Tell(Event::kPolled, a.Type);
  // A non-200 answer changes nothing stored and does not count toward kUnreadablePolls.
  if (answer->status != 200) return Error::New("Bad http status:" + answer->status_line);
  a.ResultRawXML = WithoutApiKey(std::move(answer->body), api_key_());
  Result<models::Response> r = UnmarshallResponse<models::Response>(a.ResultRawXML);
  if (!r.ok()) return Unreadable(a, r.error());
  // Only a status the service defines moves the application on: a fault
  // answered with 200 carries none, and must not pass for a completion.
  const std::string& status = r->Status;
  // For example, a fault answered with 200 leaves Status empty and goes to Unreadable rather than
  // ending the application.
  if (status != kInProcess && status != kAccepted && status != kRejected && status != kCompleted) {
    return Unreadable(a, Error::New("the result carries no application status the service defines (\"" + status +
                                    "\")" + FaultText(a.ResultRawXML)));
  }
  const Kind* kind = KindOf(a.Type);
  // An unknown type skips this check; ProcessResult then refuses it with an error.
  if (status == kCompleted && kind != nullptr && !kind->Holds(a.ResultRawXML)) {
    return Unreadable(a, Error::New("the completed result of a " + a.Type + " application holds no list"));
  }
  // A readable result ends the row of unreadable ones, and the service's error code and value
  // replace the previous ones.
  a.Count = 0;
  a.ErrorCode = r->Error.Code;
  a.ErrorValue = r->Error.Value;

  // "ACCEPTED": still queued on the remote side, as pending as in process.
  if (status == kInProcess || status == kAccepted) {
    log::Trace(a.ResultRawXML);
    // Both pending statuses are stored as IN_PROCESS; Attempts counts pending answers only.
    a.Status = std::string(kInProcess);
    ++a.Attempts;
    return Error::Wrap("Accepted Applications worker: cannot store application " + a.Id + ": ",
                       p_.applications->Store(a));
  }
  if (status == kRejected) {
    log::Info("Accepted Applications worker: Application Rejected", a.Id);
    // Release lets EndWithTx unlock the enterprise for kinds that hold a lock.
    return End(a, kRejected, /*release=*/true);
  }
  // Set before ProcessResult, whose kind may change it to WRONG COUNT; only a kept COMPLETED is
  // told as kCompleted.
  a.Status = std::string(kCompleted);
  return ProcessResult(a, *r);
}

// Example with kUnreadablePolls 3: Count 0 becomes 1 and is stored, and the cause is returned; the
// third in a row reaches 3 and ends the application UNPROCESSABLE without unlocking.
Error applicationUsecase::Unreadable(models::Application& a, const Error& cause) {
  ++a.Count;
  a.ErrorCode.clear();
  a.ErrorValue = cause.Text();
  const std::string row = "Accepted Applications worker: the result of application " + a.Id + " is unreadable (" +
                          std::to_string(a.Count) + " of " + std::to_string(kUnreadablePolls) + " in a row): ";
  if (a.Count < kUnreadablePolls) {
    // When storing fails the stored Count stays as before, so this poll is not counted.
    if (Error err = p_.applications->Store(a)) return Error::Wrap(row + "not counted: ", err);
    return Error::Wrap(row, cause);
  }
  const Error ended = Error::Wrap(row + "it ends " + std::string(kUnprocessable) + ": ", cause);
  if (Error err = End(a, kUnprocessable, /*release=*/false)) return Error::Wrap(ended.Text() + "\n\t", err);
  return ended;
}

Error applicationUsecase::End(models::Application& a, std::string_view status, bool release) {
  // The application's end is stored even when its kind reports a late error
  // (an acceptance's document that cannot be read); the error follows.
  Error late;
  // Status, the kind's end and any unlock commit together in one write transaction; late is filled
  // inside it but does not roll it back.
  Error err = persistence::Update(*p_.db, [&](store::Tx& tx) { return EndWithTx(a, status, release, tx, late); });
  if (err) return err;
  if (status == kRejected) Tell(Event::kRejected, a.Type);
  if (status == kUnprocessable) Tell(Event::kUnprocessable, a.Type);
  return late;
}

Error applicationUsecase::EndWithTx(models::Application& a, std::string_view status, bool release, store::Tx& tx,
                                    Error& late) {
  a.Status = std::string(status);
  // The status is written first, in the same transaction as the kind's own end.
  if (Error e = p_.applications->StoreWithTx(a, tx)) return e;
  const Kind* kind = KindOf(a.Type);
  // A type with no kind gets its status stored and nothing more.
  if (kind == nullptr) return Error();
  if (Error e = kind->Ended(a, tx, late)) return e;
  if (!release || kind->Lock().empty()) return Error();
  return p_.mybusinessentity_usecase->UnLockEnterpriseWithTx(a.EnterpriseGUID, kind->Lock(), tx);
}

}  // namespace vesk::application
