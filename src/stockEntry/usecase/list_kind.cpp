// A page of an enterprise's stock list. The pages of one list are one
// listing (see StockEntryRepository): the first begins it, each notes its
// entries, and the last removes from the stock what the list no longer
// holds. A list that ends otherwise drops its listing.
#include "application/usecase/fault.h"
#include "application/usecase/kind.h"
#include "log/log.h"
#include "myBusinessEntity/usecase/locks.h"
#include "stockEntry/usecase/kinds.h"

namespace vesk::stockEntry {
namespace {

class StockList : public application::Kind {
 public:
  explicit StockList(std::shared_ptr<StockEntryRepository> entries) : entries_(std::move(entries)) {}

  std::string_view Name() const override { return kGetStockEntryList; }
  std::string_view Lock() const override { return myBusinessEntity::kGetStockEntryLock; }
  bool Holds(std::string_view body) const override { return application::HeldLists(body).stock; }

  Error Ended(const models::Application& a, store::Tx& tx, Error& /*late*/) const override {
    return entries_->DropListingWithTx(a.EnterpriseGUID, tx);
  }
  Error Cleared(const std::string& enterprise, store::Tx& tx) const override {
    return entries_->DropListingWithTx(enterprise, tx);
  }

  Error Completed(models::Application& a, models::Response& r, application::Completion& c) const override {
    models::StockEntryList& list = r.Result.GetStockEntryListResponse.StockEntryList;
    const std::span<models::StockEntry> page = application::Items(list.StockEntries);
    Result<application::PageStep> step = application::ListStep(a.DataRawXML, list, page.size());
    if (!step.ok()) return c.Stop(a, step.error().Text());
    const std::string& enterprise = a.EnterpriseGUID;
    // The chain's listing begins with its first page.
    if (step->asked == 0) {
      if (Error e = entries_->BeginListingWithTx(enterprise, c.tx())) return e;
    }
    for (models::StockEntry& e : page) {
      e.EnterpriseGUID = enterprise;
      if (Error stored = entries_->StoreWithTx(e, c.tx())) return stored;
      if (Error noted = entries_->NoteListedWithTx(enterprise, e.GUID, c.tx())) return noted;
    }
    Result<bool> queued = c.FinishPage(a, list, *step);
    if (!queued.ok()) return queued.error();
    size_t removed = 0;
    if (!*queued) {
      if (!step->last) {
        if (Error e = entries_->DropListingWithTx(enterprise, c.tx())) return e;
      } else {
        // The whole chain is merged: what it did not list is gone from the stock.
        Result<size_t> gone = entries_->RemoveUnlistedWithTx(enterprise, c.tx());
        if (!gone.ok()) return gone.error();
        removed = *gone;
      }
    }
    c.AfterCommit([total = list.Total, count = list.Count, offset = list.Offset, removed, enterprise] {
      log::Info("Stock entries saved to db total, count, offset:", total, count, offset);
      if (removed > 0) log::Info("Stock entries no longer listed removed: ", removed, " of enterprise ", enterprise);
    });
    return Error();
  }

 private:
  std::shared_ptr<StockEntryRepository> entries_;
};

}  // namespace

std::shared_ptr<const application::Kind> StockListKind(std::shared_ptr<StockEntryRepository> entries) {
  return std::make_shared<StockList>(std::move(entries));
}

}  // namespace vesk::stockEntry
