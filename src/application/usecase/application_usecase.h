// The application pipeline. Every operation on the remote service is an
// Application record in the store, and its Status is its place in the queue:
//
//   New                  stores it "OUTGOING" with its submission envelope
//                        (for a list, taking the enterprise's lock in the same
//                        write transaction)
//   outgoing worker      submits it: "ACCEPTED" (the answer's status) with the
//                        result request ready, or "UNPROCESSABLE" when the
//                        answer refuses it, carries no status or cannot be
//                        read; an answered submission is never sent again
//   result worker        polls it: "IN_PROCESS", "REJECTED", "UNPROCESSABLE"
//                        after kUnreadablePolls unreadable results in a row,
//                        or "COMPLETED" (only when the result says so) and
//                        merged into the store by kind, each list page in one
//                        write transaction with the application's end state and
//                        the lock's release or the next page's application
//
// Every stored record and text carries the API key mask; the configured key
// is put in only into the bytes sent, and masked in every answer before it
// is stored. The operator's queue operations (Store, Fetch, GetByID,
// DeleteAll) mask the key in what they answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/repository/application_repository.h"
#include "base/error.h"
#include "models/answers.h"
#include "models/application.h"
#include "models/vetdocument.h"
#include "myBusinessEntity/usecase/myBusinessEntity_usecase.h"
#include "stockEntry/repository/stockEntry_repository.h"
#include "store/store.h"
#include "vetDocument/repository/vetDocument_repository.h"

namespace vesk::application {

class Usecase {
 public:
  virtual ~Usecase() = default;
  virtual Result<models::Application> Store(const models::Application& a) = 0;
  virtual Result<std::vector<models::Application>> Fetch() = 0;
  virtual Result<models::Application> GetByID(const std::string& id) = 0;
  virtual Error DeleteAll() = 0;
  // Queues one operation (see applicationUsecase::New).
  virtual Error New(const std::string& data, std::string_view kind, const std::string& referenced_document_id,
                    const std::string& enterprise_guid, models::VetDocument* document) = 0;
};

// What the pipeline works with; all of "vesk.db" but the enterprise catalog.
struct Parts {
  std::shared_ptr<ApplicationRepository> applications;
  std::shared_ptr<vetDocument::VetDocumentRepository> vetdocuments;
  std::shared_ptr<stockEntry::StockEntryRepository> stockentries;
  std::shared_ptr<myBusinessEntity::MyBusinessEntityUsecase> mybusinessentity_usecase;
  store::DB* db = nullptr;  // "vesk.db", for transactions that span repositories
};

class applicationUsecase : public Usecase {
 public:
  // api_key: the configured key, looked up when a text is sent or masked.
  applicationUsecase(Parts parts, std::function<const std::string&()> api_key)
      : p_(std::move(parts)), api_key_(std::move(api_key)) {}

  // Stores the record as given, except that the API key is masked: ApiKey
  // becomes the mask, and the configured key in every raw text too.
  // Answers the record as stored.
  Result<models::Application> Store(const models::Application& a) override;
  // Every record, the API key masked and the five raw XML texts emptied.
  Result<std::vector<models::Application>> Fetch() override;
  // The record, the configured key replaced by the mask in every raw text.
  Result<models::Application> GetByID(const std::string& id) override;
  // Empties the queue and, in the same transaction, releases the lock of
  // every list application removed (its list can no longer end by itself).
  Error DeleteAll() override;

  // Builds the application of `kind` around the request `data` and stores it
  // "OUTGOING":
  //   "GetVetDocumentList", "GetStockEntryList"  refused with an error
  //       wrapping ErrNotOwnEnterprise() for an enterprise that is not an own
  //       one, and with "enterprise LOCKED for <kind>: …" wrapping
  //       ErrListLocked() while the enterprise's lock of the kind is held;
  //       otherwise stored together with the lock, tested and taken in one
  //       write transaction
  //   "ProcessIncoming"  `document` (required) becomes "IN_PROCESS" with the
  //       new application's Id, stored in the application's transaction;
  //       refused with ErrNotIncoming() itself unless the stored document is
  //       "INCOMING" in that same transaction
  //   "ResolveDiscrepancy"  stored alone
  // Any other kind is refused. On an error nothing is stored.
  Error New(const std::string& data, std::string_view kind, const std::string& referenced_document_id,
            const std::string& enterprise_guid, models::VetDocument* document) override;

  // The workers: endless cycles, each sleeping Settings.RunLevel.S.WorkerPause
  // seconds (read anew every cycle) and then handling every due application
  // one at a time. Neither returns.
  [[noreturn]] void OutgoingApplicationWorker();
  [[noreturn]] void AcceptedApplicationWorker();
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
  // by kind: each list page in one write transaction with the application's
  // end and the release of its lock or the next page's application. The
  // lists' items are moved into the store.
  Error ProcessResult(models::Application& a, models::Response& r);

  // The parsed answers of the two calls.
  static Result<models::Envelope> UnmarshallApplicationResponse(std::string_view body);
  static Result<models::Response> UnmarshallResultResponse(std::string_view body);

 private:
  // Settings.RunLevel.S.WorkerPause seconds, read anew at every call.
  static void SleepWorkerPause();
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
  // Ends `a` in the end state `status` in one write transaction: an
  // acceptance's document takes the same local status, a list's lock is
  // released when `release`, a stock list's listing is dropped. A document
  // that cannot be read is returned as the error after the rest is stored.
  Error End(models::Application& a, std::string_view status, bool release);
  // Completed results by kind.
  Error ProcessIncomingDone(models::Application& a);
  Error VetDocumentPage(models::Application& a, models::VetDocumentList& list);
  Error StockEntryPage(models::Application& a, models::StockEntryList& list);
  Error DiscrepancyResolved(models::Application& a, models::StockEntryList& list);
  // A page that cannot be merged as it is (see kWrongCount): "WRONG COUNT",
  // lock released, nothing stored; `why`, when given, is logged at error
  // level and kept as the error text.
  Error WrongCount(models::Application& a, const std::string& why = "");
  // The end of a list page inside its transaction: the application removed
  // or stored with its status, and either the next page's application
  // created at `next` (taking over the lock) or the lock released. `queued`
  // tells whether a next page was queued.
  Error FinishPage(models::Application& a, const models::TotalCountOffset& page, int64_t next, bool last,
                   std::string_view lock, store::Tx& tx, bool& queued);
  // Stores or removes a completed application as the run-level setting says.
  Error EndWithTx(const models::Application& a, store::Tx& tx);

  Parts p_;
  std::function<const std::string&()> api_key_;
};

// New's refusal of an acceptance whose document has left "INCOMING" (an
// earlier acceptance took it); compared by identity.
const Error& ErrNotIncoming();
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
