/*
 * Turns record and place coordinates into ids through EncodeId with the seed, and ids back through
 * DecodeId. The demo business entity has a fixed GUID instead, handled on both sides.
 */
#include "sandbox/identity.h"

#include "sandbox/demo.h"
#include "sandbox/ids.h"

namespace vesk::sandbox {
namespace {

bool IsDemo(Catalog c, uint64_t index) { return c == Catalog::kBusinessEntities && index == kDemoBusinessEntity; }

// Places have one version; their UUID is told from their GUID by it.
constexpr uint32_t kPlaceGuidVersion = 0;
constexpr uint32_t kPlaceUuidVersion = 1;

}  // namespace

std::string RecordGuid(const Dataset& d, Catalog c, uint64_t index) {
  if (IsDemo(c, index)) return std::string(kDemoBusinessEntityGuid);
  // The catalog goes in the domain byte; the version field is 0 for GUIDs.
  return EncodeId(d.seed, IdParts{IdKind::kGuid, static_cast<uint8_t>(c), 0, index});
}

std::string RecordUuid(const Dataset& d, Catalog c, uint64_t index, uint32_t version) {
  // The version number is encoded, so each version of a record has its own UUID.
  return EncodeId(d.seed, IdParts{IdKind::kUuid, static_cast<uint8_t>(c), version, index});
}

std::string PlaceGuid(const Dataset& d, Place p, uint64_t n) {
  return EncodeId(d.seed, IdParts{IdKind::kPlace, static_cast<uint8_t>(p), kPlaceGuidVersion, n});
}

std::string PlaceUuid(const Dataset& d, Place p, uint64_t n) {
  return EncodeId(d.seed, IdParts{IdKind::kPlace, static_cast<uint8_t>(p), kPlaceUuidVersion, n});
}

std::optional<uint64_t> FindPlace(const Dataset& d, Place p, std::string_view uuid) {
  const std::optional<IdParts> parts = DecodeId(d.seed, uuid);
  // Only a UUID of a place of kind p is accepted; that place's GUID differs in version and is
  // refused.
  if (!parts || parts->kind != IdKind::kPlace || parts->domain != static_cast<uint8_t>(p) ||
      parts->version != kPlaceUuidVersion) {
    return std::nullopt;
  }
  return parts->index;
}

std::optional<uint64_t> FindRecord(const Dataset& d, Catalog c, std::string_view guid) {
  std::optional<uint64_t> index;
  if (c == Catalog::kBusinessEntities && guid == kDemoBusinessEntityGuid) {
    index = kDemoBusinessEntity;
  } else if (std::optional<IdParts> parts = DecodeId(d.seed, guid)) {
    // The demo entity answers to its fixed GUID only.
    const bool record = parts->kind == IdKind::kGuid && parts->domain == static_cast<uint8_t>(c);
    // An encoded GUID that decodes to the demo index is refused, so only the fixed GUID names that
    // entity.
    if (record && !IsDemo(c, parts->index)) index = parts->index;
  }
  // Indexes at or past the catalog's current size are refused, the demo one included.
  if (index && *index >= d.size(c)) return std::nullopt;
  return index;
}

}  // namespace vesk::sandbox
