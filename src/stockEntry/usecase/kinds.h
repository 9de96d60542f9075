// The kinds of application of the stock entries (see
// application/usecase/kind.h), registered with the pipeline at start.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "application/usecase/kind.h"
#include "stockEntry/repository/stockEntry_repository.h"

namespace vesk::stockEntry {

// A page of the enterprise's stock list: holds the enterprise's
// "GetStockEntryLock" until its last page is merged.
inline constexpr std::string_view kGetStockEntryList = "GetStockEntryList";
// The resolution of one entry's stock discrepancy.
inline constexpr std::string_view kResolveDiscrepancy = "ResolveDiscrepancy";
// Written by the outgoing consignment preparation; no kind is registered
// for it (the operation is not complete), so New refuses it like any
// unknown kind.
inline constexpr std::string_view kOutgoingConsignment = "OutgoingConsignment";

std::shared_ptr<const application::Kind> StockListKind(std::shared_ptr<StockEntryRepository> entries);
std::shared_ptr<const application::Kind> DiscrepancyKind(std::shared_ptr<StockEntryRepository> entries);

// Every kind of this module.
std::vector<std::shared_ptr<const application::Kind>> Kinds(std::shared_ptr<StockEntryRepository> entries);

}  // namespace vesk::stockEntry
