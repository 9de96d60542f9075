// The resolution of a stock discrepancy: the entries of its result replace
// the stored ones, an entry of volume 0 leaving the stock.
#include "application/usecase/kind.h"
#include "stockEntry/usecase/kinds.h"

namespace vesk::stockEntry {
namespace {

class Discrepancy : public application::Kind {
 public:
  explicit Discrepancy(std::shared_ptr<StockEntryRepository> entries) : entries_(std::move(entries)) {}

  std::string_view Name() const override { return kResolveDiscrepancy; }

  // The entries and the application's end together, also when the result
  // holds no entry; the application is kept whatever the run-level setting.
  Error Completed(models::Application& a, models::Response& r, application::Completion& c) const override {
    for (models::StockEntry& e : application::Items(r.Result.ResolveDiscrepancyResponse.StockEntryList.StockEntries)) {
      e.EnterpriseGUID = a.EnterpriseGUID;
      Error err = e.Batch.Volume == 0 ? entries_->DeleteByGUIDWithTx(e.EnterpriseGUID, e.GUID, c.tx())
                                      : entries_->StoreWithTx(e, c.tx());
      if (err) return err;
    }
    return c.Store(a);
  }

 private:
  std::shared_ptr<StockEntryRepository> entries_;
};

}  // namespace

std::shared_ptr<const application::Kind> DiscrepancyKind(std::shared_ptr<StockEntryRepository> entries) {
  return std::make_shared<Discrepancy>(std::move(entries));
}

}  // namespace vesk::stockEntry
