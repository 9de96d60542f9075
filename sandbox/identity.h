// The GUIDs and UUIDs of generated records and of the places they refer to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/dataset.h"

namespace vesk::sandbox {

// Objects outside the six catalogs that addresses and records refer to.
enum class Place : uint8_t {
  kDistrict,
  kLocality,
  kSubLocality,
  kStreet,
  kIncorporationForm,
  kVetDocument,  // the documents and stock entries of the application results
  kStockEntry,
  kProduct,
  kSubProduct,
  kProductItem,
  kPacking,
  kRoutePoint,
  kApplication,
};

std::string RecordGuid(const Dataset& d, Catalog c, uint64_t index);
std::string RecordUuid(const Dataset& d, Catalog c, uint64_t index, uint32_t version);
std::string PlaceGuid(const Dataset& d, Place p, uint64_t n);
std::string PlaceUuid(const Dataset& d, Place p, uint64_t n);

// The n of the place of kind p whose UUID this is, when the sandbox made it.
std::optional<uint64_t> FindPlace(const Dataset& d, Place p, std::string_view uuid);

// The index of the record this GUID names, when catalog c holds it.
std::optional<uint64_t> FindRecord(const Dataset& d, Catalog c, std::string_view guid);

}  // namespace vesk::sandbox
