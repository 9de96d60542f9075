// The veterinary documents and stock entries of the application results,
// made on the fly like the catalogs: document n of an enterprise is made
// from the seed, the enterprise and n, with every field of the records
// filled. The enterprise is the consignee of its incoming documents and the
// keeper of its stock entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "models/vetdocument.h"
#include "sandbox/dataset.h"

namespace vesk::sandbox {

// The most documents or stock entries an enterprise may have.
inline constexpr uint64_t kMaxRecordsPerEnterprise = uint64_t{1} << 20;

// The variety of the records follows n, so that a short list shows every
// kind: production dates informal (every fifth) or a date with its hour,
// expiry dates a range or a single date, referenced documents a waybill and
// a related document (type "6") in either order, shipment routes of two or
// three points, and no broker (every fourth document).
models::VetDocument MakeVetDocument(const Dataset& d, uint64_t enterprise, uint64_t n);
models::StockEntry MakeStockEntry(const Dataset& d, uint64_t enterprise, uint64_t n);

// Record n of an enterprise among all enterprises' records: its id.
inline constexpr uint64_t RecordId(uint64_t enterprise, uint64_t n) { return enterprise * kMaxRecordsPerEnterprise + n; }
struct RecordPlace {
  uint64_t enterprise;
  uint64_t n;
};
inline constexpr RecordPlace PlaceOfRecord(uint64_t id) {
  return {id / kMaxRecordsPerEnterprise, id % kMaxRecordsPerEnterprise};
}

// The id of the document or stock entry with this UUID, when the sandbox made one.
std::optional<uint64_t> FindDocument(const Dataset& d, std::string_view uuid);
std::optional<uint64_t> FindStockEntry(const Dataset& d, std::string_view uuid);

}  // namespace vesk::sandbox
