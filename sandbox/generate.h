// The generated records. A record is made from the seed, its catalog and
// index and the version asked for, in time independent of the catalog's
// size; nothing of a catalog is kept. Every field is filled except Next on
// a record's newest version, which has no next one.
#pragma once

#include <cstdint>

#include "models/catalog.h"
#include "sandbox/dataset.h"
#include "sandbox/history.h"
#include "sandbox/identity.h"

namespace vesk::sandbox {

// Status codes of versions as the service sends them.
inline constexpr std::string_view kStatusUpdated = "200";
inline constexpr std::string_view kStatusDeleted = "500";

// Version `step` of the record at `index` (its history given, made from the
// same dataset). T is one of the six catalog records.
template <class T>
T MakeRecord(const Dataset& d, uint64_t index, const History& history, int step);

// The record's current version.
template <class T>
T CurrentRecord(const Dataset& d, uint64_t index) {
  const History h(d, CatalogOf<T>::value, index);
  return MakeRecord<T>(d, index, h, h.size() - 1);
}

// Points ref (its UUID and GUID) at the current version of a catalog record.
template <class Ref>
void Refer(const Dataset& d, Catalog c, uint64_t index, Ref& ref) {
  ref.UUID = RecordUuid(d, c, index, History(d, c, index).Current().number);
  ref.GUID = RecordGuid(d, c, index);
}

// Names a place that is no catalog record (a product, a packing) in ref.
void ReferPlace(const Dataset& d, Place p, uint64_t n, std::string_view name, models::UUIDGUIDName& ref);

// The business entity that owns an enterprise: the demo entity owns the
// first enterprises, the others are spread over the remaining entities.
uint64_t OwnerOf(const Dataset& d, uint64_t enterprise);

// The enterprises a business entity owns, in index order, from the
// first'th on, at most count of them; and how many it owns in all.
struct OwnedEnterprises {
  uint64_t total = 0;
  std::vector<uint64_t> page;
};
OwnedEnterprises EnterprisesOf(const Dataset& d, uint64_t business_entity, uint64_t first, uint64_t count);

}  // namespace vesk::sandbox
