// New: an operation becomes a stored "OUTGOING" application.
#include "application/usecase/application_usecase.h"
#include "application/usecase/envelopes.h"
#include "application/usecase/statuses.h"
#include "base/uuid.h"
#include "config/params.h"
#include "log/log.h"
#include "myBusinessEntity/usecase/locks.h"
#include "persistence/transactions.h"

namespace vesk::application {
models::Application applicationUsecase::Build(const std::string& data, std::string_view kind,
                                              const std::string& referenced_document_id,
                                              const std::string& enterprise_guid) const {
  models::Application a;
  a.Id = NewUUID();
  a.Type = std::string(kind);
  a.ReferencedDocumentID = referenced_document_id;
  a.EnterpriseGUID = enterprise_guid;
  a.ApiKey = std::string(models::kApiKeyMask);
  a.Status = std::string(kOutgoing);
  a.ServiceId = std::string(kServiceId);
  a.IssuerId = config::Settings().IssuerID;
  a.IssueDate = models::VeskTime::Now();
  a.DataRawXML = data;
  a.RequestRawXML = SubmissionEnvelope(a);
  return a;
}

Error applicationUsecase::NewWithTx(models::Application& a, models::VetDocument* document, store::Tx& tx) {
  const Kind* kind = KindOf(a.Type);
  if (kind == nullptr) return Error::New("New: no application of type \"" + a.Type + "\" can be sent");
  const std::string_view lock = kind->Lock();
  if (!lock.empty()) {
    // Only an own enterprise has the lock and the buckets a list needs; any
    // other would be polled for a result that can never be stored.
    Result<bool> own = p_.mybusinessentity_usecase->IsOwnEnterpriseWithTx(a.EnterpriseGUID, tx);
    if (!own.ok()) return own.error();
    if (!*own) return Error::Wrap("enterprise " + a.EnterpriseGUID + " is not an own enterprise", ErrNotOwnEnterprise());
    // Tested where it is taken, so two callers at the same moment cannot
    // both pass the test: the store runs one write transaction at a time.
    if (p_.mybusinessentity_usecase->IsEnterpriseLockedWithTx(a.EnterpriseGUID, lock, tx)) {
      log::Trace("enterprise LOCKED for ", a.Type);
      return Error::Wrap("enterprise LOCKED for " + a.Type + ": enterprise " + a.EnterpriseGUID + " holds its lock \"" +
                             std::string(lock) + "\" while a list of this kind runs, and after one ended " +
                             std::string(kUnprocessable) + " until an operator releases it: GET " +
                             myBusinessEntity::UnlockPath(a.EnterpriseGUID, lock),
                         ErrListLocked());
    }
  }
  if (Error err = kind->Queued(a, document, tx)) return err;
  if (Error err = p_.applications->StoreWithTx(a, tx)) return err;
  if (lock.empty()) return Error();
  return p_.mybusinessentity_usecase->LockEnterpriseWithTx(a.EnterpriseGUID, lock, tx);
}

Error applicationUsecase::New(const std::string& data, std::string_view kind, const std::string& referenced_document_id,
                              const std::string& enterprise_guid, models::VetDocument* document) {
  log::Trace("New outgoing application created type", kind);
  models::Application a = Build(data, kind, referenced_document_id, enterprise_guid);
  if (Error err = persistence::Update(*p_.db, [&](store::Tx& tx) { return NewWithTx(a, document, tx); })) return err;
  Tell(Event::kCreated, a.Type);
  return Error();
}

// Without a text of their own: the refusal that wraps one says it all.
const Error& ErrListLocked() {
  static const Error e = Error::New("");
  return e;
}

const Error& ErrNotOwnEnterprise() {
  static const Error e = Error::New("");
  return e;
}

std::string replaceBetween(std::string_view text, std::string_view value, std::string_view start,
                           std::string_view end) {
  const size_t open = text.find(start);
  if (open == std::string_view::npos) return std::string(text);
  const size_t from = open + start.size();
  const size_t close = text.find(end, from);
  if (close == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, from));
  out.append(value).append(text.substr(close));
  return out;
}

}  // namespace vesk::application
