// Identifiers of the generated data. Every GUID and UUID the sandbox sends is
// a version-4-shaped UUID text that encodes what it names, so a lookup by
// GUID needs no table: the text decodes back to (kind, domain, version,
// index), and a check folded in with the seed tells the sandbox's own
// identifiers from any other text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::sandbox {

enum class IdKind : uint8_t {
  kGuid,   // a catalog record, all its versions
  kUuid,   // one version of a catalog record
  kPlace,  // an object outside the six catalogs (district, street, ...)
};

struct IdParts {
  IdKind kind = IdKind::kGuid;
  uint8_t domain = 0;    // the catalog, or the kind of place; below 16
  uint32_t version = 0;  // below 2^14
  uint64_t index = 0;    // below 2^40

  bool operator==(const IdParts&) const = default;
};

// Lower-case canonical UUID text.
std::string EncodeId(uint64_t seed, const IdParts& parts);
// The parts of a text EncodeId made with the same seed; nullopt for any other text.
std::optional<IdParts> DecodeId(uint64_t seed, std::string_view text);

// A well-mixed 64-bit value of its input (splitmix64's finaliser).
constexpr uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A value that depends on every argument; the generators draw all their
// choices from it.
constexpr uint64_t Hash(uint64_t seed, uint64_t a, uint64_t b = 0, uint64_t c = 0) {
  return Mix(Mix(Mix(seed ^ a) ^ b) ^ c);
}

}  // namespace vesk::sandbox
