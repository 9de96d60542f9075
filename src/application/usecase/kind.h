// A kind of application (Application.Type) as the pipeline sees it: its
// name, the enterprise lock it holds while it runs, and what the module that
// owns the kind does to its own records when an application of the kind is
// queued, ends without completing, or completes. The modules register their
// kinds where the service is wired; the pipeline knows no other.
//
// Every hook runs inside the pipeline's write transaction of "vesk.db",
// together with the application's own change and the lock's, so that all of
// it is stored or none: a hook's error abandons the transaction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "models/answers.h"
#include "models/application.h"
#include "models/vetdocument.h"
#include "store/store.h"

namespace vesk::application {

// Where a list page stands in its chain. The service's numbers are added in
// 64 bits: a count and an offset near the top of their 32 bits must not
// overflow.
struct PageStep {
  int64_t asked = -1;  // the offset the page's request asked for
  int64_t next = 0;    // the offset after the page
  bool last = false;   // the page reaches the list's total
};

// The step of list page `page`, which holds `items` records, answering the
// request `data`. When the list cannot go on from it, an error instead whose
// text says why, or is empty when the page lied about its size. Every page
// must move the list forward: it is the page asked for, and it brings
// records unless it is the last. Otherwise the same page would be asked for
// again and again, holding the lock for ever.
Result<PageStep> ListStep(std::string_view data, const models::TotalCountOffset& page, size_t items);

// The items of a result list, none when the list is absent.
template <class T>
std::span<T> Items(std::optional<std::vector<T>>& items) {
  return items ? std::span<T>(*items) : std::span<T>();
}

// What a completing kind may do to its application, inside the pipeline's
// transaction (tx()).
class Completion {
 public:
  virtual ~Completion() = default;
  virtual store::Tx& tx() = 0;
  // Stores the application as it is.
  virtual Error Store(const models::Application& a) = 0;
  // The end of a completed application: removed, or stored, as the run-level
  // setting RemoveCompletedApplications says.
  virtual Error Finish(const models::Application& a) = 0;
  // The end of list page `page` of `a` at `step`: `a` finished as above, and
  // either the next page's application queued (taking over the lock) or the
  // lock released. Answers whether a next page was queued; a next page that
  // New refuses is logged, and the list ends there.
  virtual Result<bool> FinishPage(const models::Application& a, const models::TotalCountOffset& page,
                                  const PageStep& step) = 0;
  // The list of `a` cannot go on: "WRONG COUNT", its lock released, as an
  // end (Kind::Ended). `why`, when given, is logged at error level and kept
  // as the error text.
  virtual Error Stop(models::Application& a, const std::string& why) = 0;
  // `then` runs once the transaction is committed, and not if it fails.
  virtual void AfterCommit(std::function<void()> then) = 0;
};

class Kind {
 public:
  virtual ~Kind() = default;
  virtual std::string_view Name() const = 0;
  // The enterprise lock the kind holds from its queueing until its list
  // ends; empty for none. New refuses a locked kind for an enterprise that is
  // not an own one, and while the enterprise holds the lock.
  virtual std::string_view Lock() const { return {}; }

  // `a` is being queued "OUTGOING" with the `document` New was given. An
  // error refuses it, and nothing of New is stored.
  virtual Error Queued(models::Application& /*a*/, models::VetDocument* /*document*/, store::Tx& /*tx*/) const {
    return Error();
  }
  // `a` has ended without completing, its end state in Status: refused by
  // the outgoing worker or unreadable ("UNPROCESSABLE"), rejected
  // ("REJECTED"), its list stopped ("WRONG COUNT"). The pipeline stores it
  // in the same transaction. `late` takes an error to report once the end is
  // stored anyway.
  virtual Error Ended(const models::Application& /*a*/, store::Tx& /*tx*/, Error& /*late*/) const { return Error(); }
  // The operator emptied the queue while it held applications of the kind
  // for `enterprise`.
  virtual Error Cleared(const std::string& /*enterprise*/, store::Tx& /*tx*/) const { return Error(); }
  // Whether the completed result `body` holds what Completed needs; one that
  // does not is unreadable.
  virtual bool Holds(std::string_view /*body*/) const { return true; }
  // Merges the completed result `r` of `a` (its Status "COMPLETED") into the
  // store, and ends `a` through `c`.
  virtual Error Completed(models::Application& a, models::Response& r, Completion& c) const = 0;
};

}  // namespace vesk::application
