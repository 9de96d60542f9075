// Completed results: each merged by its kind inside one write transaction
// with the application's end, and the paging of lists.
#include <charconv>
#include <cstdint>

#include "application/usecase/application_usecase.h"
#include "application/usecase/statuses.h"
#include "base/uuid.h"
#include "config/params.h"
#include "log/log.h"
#include "persistence/transactions.h"

namespace vesk::application {
namespace {

// The offset a list request asks for; -1 when it names none readable.
int64_t OffsetAsked(std::string_view data) {
  const size_t open = data.find(kOffsetStart);
  if (open == std::string_view::npos) return -1;
  const size_t from = open + kOffsetStart.size();
  const size_t close = data.find(kOffsetEnd, from);
  if (close == std::string_view::npos) return -1;
  int64_t offset = -1;
  const std::from_chars_result r = std::from_chars(data.data() + from, data.data() + close, offset);
  return r.ec == std::errc() && r.ptr == data.data() + close && offset >= 0 ? offset : -1;
}

// The request of the page at `next`: a fresh transaction id, the same page
// size, the offset moved past this page.
std::string NextPageData(const std::string& data, const models::TotalCountOffset& page, int64_t next) {
  std::string out = replaceBetween(data, NewUUID(), kTransactionIdStart, kTransactionIdEnd);
  out = replaceBetween(out, std::to_string(page.Count), kCountStart, kCountEnd);
  return replaceBetween(out, std::to_string(next), kOffsetStart, kOffsetEnd);
}

}  // namespace

Result<PageStep> ListStep(std::string_view data, const models::TotalCountOffset& page, size_t items) {
  if (page.Count < 0 || static_cast<size_t>(page.Count) != items) return Error::New("");
  PageStep s;
  s.asked = OffsetAsked(data);
  s.next = int64_t{page.Count} + int64_t{page.Offset};
  s.last = s.next >= int64_t{page.Total};
  if (s.asked < 0) return Error::New("the page's request names no offset");
  if (int64_t{page.Offset} != s.asked) {
    return Error::New("the page asked for at offset " + std::to_string(s.asked) + " came at offset " +
                      std::to_string(page.Offset));
  }
  if (!s.last && page.Count <= 0) {
    return Error::New("an empty page at offset " + std::to_string(page.Offset) + " of " +
                      std::to_string(page.Total));
  }
  return s;
}

// The completion of one application inside the transaction of ProcessResult.
class applicationUsecase::Closing : public Completion {
 public:
  Closing(applicationUsecase& p, store::Tx& tx, const Kind& kind) : p_(p), tx_(tx), kind_(kind) {}

  store::Tx& tx() override { return tx_; }
  Error Store(const models::Application& a) override { return p_.p_.applications->StoreWithTx(a, tx_); }
  Error Finish(const models::Application& a) override { return p_.FinishWithTx(a, tx_); }

  Result<bool> FinishPage(const models::Application& a, const models::TotalCountOffset& page,
                          const PageStep& step) override {
    if (Error e = Finish(a)) return e;
    const std::string_view lock = kind_.Lock();
    if (Error e = p_.p_.mybusinessentity_usecase->UnLockEnterpriseWithTx(a.EnterpriseGUID, lock, tx_)) return e;
    if (step.last) return false;
    // The next page is queued in the page's own transaction: a stop between
    // the two can neither lose the rest of the list nor leave it unlocked.
    models::Application following =
        p_.Build(NextPageData(a.DataRawXML, page, step.next), a.Type, a.ReferencedDocumentID, a.EnterpriseGUID);
    if (Error e = p_.NewWithTx(following, nullptr, tx_)) {
      // The list ends here, its lock released; nothing of the attempt stays.
      log::Error(e.Text());
      return ResultOf(p_.p_.applications->DeleteWithTx(following.Id, tx_), false);
    }
    queued_ = true;
    return true;
  }

  Error Stop(models::Application& a, const std::string& why) override {
    if (!why.empty()) {
      a.ErrorValue = "list of enterprise " + a.EnterpriseGUID + " stopped: " + why;
      log::Error(a.ErrorValue);
    }
    return p_.EndWithTx(a, kWrongCount, /*release=*/true, tx_, late_);
  }

  void AfterCommit(std::function<void()> then) override { after_.push_back(std::move(then)); }

  // Once committed: the kind's own lines, then the next page's.
  Error Committed() {
    for (const std::function<void()>& then : after_) then();
    if (queued_) {
      log::Info("New application created on TOTAL COUNT OFFSET");
      p_.Tell(Event::kCreated, kind_.Name());
    }
    return late_;
  }

 private:
  applicationUsecase& p_;
  store::Tx& tx_;
  const Kind& kind_;
  std::vector<std::function<void()>> after_;
  bool queued_ = false;
  Error late_;
};

Error applicationUsecase::ProcessResult(models::Application& a, models::Response& r) {
  const Kind* kind = KindOf(a.Type);
  if (kind == nullptr) {
    return Error::New("Accepted Applications worker: no result processing for application type \"" + a.Type + "\"");
  }
  std::optional<Closing> closing;
  Error err = persistence::Update(*p_.db, [&](store::Tx& tx) {
    closing.emplace(*this, tx, *kind);
    return kind->Completed(a, r, *closing);
  });
  if (err) return err;
  // A list the kind stopped ended "WRONG COUNT" instead.
  if (a.Status == kCompleted) Tell(Event::kCompleted, a.Type);
  return closing->Committed();
}

Error applicationUsecase::FinishWithTx(const models::Application& a, store::Tx& tx) {
  if (config::Settings().RunLevel.S.Get()->RemoveCompletedApplications) {
    return p_.applications->DeleteWithTx(a.Id, tx);
  }
  return p_.applications->StoreWithTx(a, tx);
}

}  // namespace vesk::application
