/*
 * Lists both stock-entry application kinds over one shared repository.
 */
#include "stockEntry/usecase/kinds.h"

namespace vesk::stockEntry {

std::vector<std::shared_ptr<const application::Kind>> Kinds(std::shared_ptr<StockEntryRepository> entries) {
  // Braced lists evaluate left to right, so the copy comes before the move.
  return {StockListKind(entries), DiscrepancyKind(std::move(entries))};
}

}  // namespace vesk::stockEntry
