// The application pipeline. Every operation on the remote service is an
// Application record in the store, and its Status is its place in the queue:
//
//   New                  stores it "OUTGOING" with its submission envelope
//                        (for a kind with a lock, taking the enterprise's
//                        lock in the same write transaction)
//   outgoing worker      submits it: "ACCEPTED" (the answer's status) with the
//                        result request ready, or "UNPROCESSABLE" when the
//                        answer refuses it, carries no status or cannot be
//                        read; an answered submission is never sent again
//   result worker        polls it: "IN_PROCESS", "REJECTED", "UNPROCESSABLE"
//                        after kUnreadablePolls unreadable results in a row,
//                        or "COMPLETED" (only when the result says so) and
//                        merged into the store by its kind, each list page in
//                        one write transaction with the application's end
//                        state and the lock's release or the next page's
//                        application
//
// What each kind does to its module's records is the kind's (kind.h); the
// pipeline keeps the queue, the envelopes, the workers, the locks and the
// paging, and runs the kind's hooks inside its transactions.
//
// Every stored record and text carries the API key mask; the configured key
// is put in only into the bytes sent, and masked in every answer before it
// is stored. The operator's queue operations (Store, Fetch, GetByID,
// DeleteAll) mask the key in what they answer.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application/repository/application_repository.h"
#include "application/usecase/kind.h"
#include "application/usecase/observer.h"
#include "application/usecase/pause.h"
#include "base/error.h"
#include "models/answers.h"
#include "models/application.h"
#include "models/vetdocument.h"
#include "myBusinessEntity/usecase/myBusinessEntity_usecase.h"
#include "remote/client.h"
#include "store/store.h"

namespace vesk::application {

class Usecase {
 public:
  virtual ~Usecase() = default;
  virtual Result<models::Application> Store(const models::Application& a) = 0;
  virtual Result<std::unique_ptr<json::Pieces>> Fetch() = 0;
  virtual Result<models::Application> GetByID(const std::string& id) = 0;
  virtual Error DeleteAll() = 0;
  // Queues one operation (see applicationUsecase::New).
  virtual Error New(const std::string& data, std::string_view kind, const std::string& referenced_document_id,
                    const std::string& enterprise_guid, models::VetDocument* document) = 0;
};

// What the pipeline works with.
struct Parts {
  std::shared_ptr<ApplicationRepository> applications;
  std::shared_ptr<myBusinessEntity::MyBusinessEntityUsecase> mybusinessentity_usecase;
  store::DB* db = nullptr;  // "vesk.db", for transactions that span repositories
  // Every kind the pipeline queues, registered once at start; names unique.
  std::vector<std::shared_ptr<const Kind>> kinds;
  // What both workers wait for between two cycles; may be null where no
  // worker runs (the cycles are run by their caller).
  std::shared_ptr<Pause> pause;
  // The bounds of every call to the remote service.
  remote::Limits limits;
  // Told of every step of every application; may be null.
  std::shared_ptr<Observer> observer{};
};

class applicationUsecase : public Usecase {
 public:
  // api_key: the configured key, looked up when a text is sent or masked.
  applicationUsecase(Parts parts, std::function<const std::string&()> api_key);

  // Stores the record as given, except that the API key is masked: ApiKey
  // becomes the mask, and the configured key in every raw text too.
  // Answers the record as stored.
  Result<models::Application> Store(const models::Application& a) override;
  // Every record as one JSON array written while it is sent, the API key
  // masked and the five raw XML texts emptied.
  Result<std::unique_ptr<json::Pieces>> Fetch() override;
  // The record, the configured key replaced by the mask in every raw text.
  Result<models::Application> GetByID(const std::string& id) override;
  // Empties the queue and, in the same transaction, for every enterprise and
  // kind of the applications removed, runs the kind's Kind::Cleared and
  // releases its lock (its list can no longer end by itself).
  Error DeleteAll() override;

  // Builds the application of `kind` around the request `data` and stores it
  // "OUTGOING", in one write transaction with what the kind does when queued
  // (Kind::Queued, given `document`). A kind with a lock is refused with an
  // error wrapping ErrNotOwnEnterprise() for an enterprise that is not an own
  // one, and with "enterprise LOCKED for <kind>: …" wrapping ErrListLocked()
  // while the enterprise holds the lock; otherwise the lock is tested and
  // taken in that same transaction. A kind that is not registered is
  // refused. On an error nothing is stored.
  Error New(const std::string& data, std::string_view kind, const std::string& referenced_document_id,
            const std::string& enterprise_guid, models::VetDocument* document) override;

  // The workers: cycles, each waiting out the pause and then handling every
  // due application one at a time, for as long as the pause lets them go
  // on (the service's, for ever).
  void OutgoingApplicationWorker();
  void AcceptedApplicationWorker();
  // One cycle of each, without the pause.
  void OutgoingCycle();
  void AcceptedCycle();

  // Submits one "OUTGOING" application and stores the outcome; failures are
  // logged, and the record stays as it was to be submitted again.
  void DoOutgoingApplicationRequest(models::Application a);
  // Polls one submitted application once and stores the outcome. A failure
  // is returned; without a readable answer the record stays as it was to be
  // polled again, an unreadable one is counted (kUnreadablePolls).
  Error DoAcceptedApplicationRequest(models::Application a);

  // Merges the completed result `r` of `a` (its Status already "COMPLETED")
  // by its kind (Kind::Completed), in one write transaction with the
  // application's end: for a list page, with the release of its lock or the
  // next page's application. The lists' items are moved into the store.
  Error ProcessResult(models::Application& a, models::Response& r);

 private:
  class Closing;  // a completion's hold on the pipeline (Completion)

  // The worker loop around `cycle`.
  void Work(void (applicationUsecase::*cycle)());
  // Tells the observer, when there is one.
  void Tell(Event event, std::string_view type) const {
    if (p_.observer) p_.observer->Happened(event, type);
  }
  // The registered kind named `type`; null for none.
  const Kind* KindOf(std::string_view type) const;
  // New's work once the record is built, inside the caller's transaction.
  Error NewWithTx(models::Application& a, models::VetDocument* document, store::Tx& tx);
  models::Application Build(const std::string& data, std::string_view kind, const std::string& referenced_document_id,
                            const std::string& enterprise_guid) const;

  // The outgoing worker's end of a submission whose answer it cannot take:
  // "UNPROCESSABLE", `why` (when given) as the error text.
  void Refused(models::Application& a, std::string why);
  // A poll whose answer came but cannot be read: counted; at the
  // kUnreadablePolls-th in a row the application ends "UNPROCESSABLE".
  Error Unreadable(models::Application& a, const Error& cause);
  // Ends `a` in the end state `status` in one write transaction, with what
  // its kind does at an end (Kind::Ended) and, when `release`, the release
  // of its kind's lock. The kind's late error is returned after the rest is
  // stored.
  Error End(models::Application& a, std::string_view status, bool release);
  // End's work inside the caller's transaction.
  Error EndWithTx(models::Application& a, std::string_view status, bool release, store::Tx& tx, Error& late);
  // Stores or removes a completed application as the run-level setting says.
  Error FinishWithTx(const models::Application& a, store::Tx& tx);

  Parts p_;
  std::map<std::string, std::shared_ptr<const Kind>, std::less<>> kinds_;
  std::function<const std::string&()> api_key_;
};

// The causes of New's refusals of a list, found with Error::Is; the refusal
// itself carries the whole text.
const Error& ErrListLocked();       // the enterprise's lock of the kind is held
const Error& ErrNotOwnEnterprise();  // the enterprise is not an own one

// The list request's paging markers, and how the next page's request is
// made from the current one.
inline constexpr std::string_view kTransactionIdStart = "<vesk:localTransactionId>";
inline constexpr std::string_view kTransactionIdEnd = "</vesk:localTransactionId>";
inline constexpr std::string_view kCountStart = "<bs:count>";
inline constexpr std::string_view kCountEnd = "</bs:count>";
inline constexpr std::string_view kOffsetStart = "<bs:offset>";
inline constexpr std::string_view kOffsetEnd = "</bs:offset>";

// The text up to and including the first `start`, then `value`, then `end`
// and the text after the first `end`. Text without both markers is returned
// unchanged.
std::string replaceBetween(std::string_view text, std::string_view value, std::string_view start, std::string_view end);

}  // namespace vesk::application
