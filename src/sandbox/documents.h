// The veterinary documents and stock entries of the application results,
// made on the fly like the catalogs: document n of an enterprise is made
// from the seed, the enterprise and n, with every field of the records
// filled. The enterprise is the consignee of its incoming documents and the
// keeper of its stock entries.
#pragma once

#include <cstdint>

#include "models/vetdocument.h"
#include "sandbox/dataset.h"

namespace vesk::sandbox {

// The most documents or stock entries an enterprise may have.
inline constexpr uint64_t kMaxRecordsPerEnterprise = uint64_t{1} << 20;

models::VetDocument MakeVetDocument(const Dataset& d, uint64_t enterprise, uint64_t n);
models::StockEntry MakeStockEntry(const Dataset& d, uint64_t enterprise, uint64_t n);

}  // namespace vesk::sandbox
