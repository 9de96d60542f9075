// The six reference catalogs as the sandbox serves them: the record type
// that holds each one's generated entries. Their names on the wire are in
// protocol.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/catalog.h"

namespace vesk::sandbox {

enum class Catalog : uint8_t { kBusinessEntities, kEnterprises, kCountries, kRegions, kUnits, kPurposes };
inline constexpr std::size_t kCatalogCount = 6;
inline constexpr std::array<Catalog, kCatalogCount> kCatalogs = {
    Catalog::kBusinessEntities, Catalog::kEnterprises, Catalog::kCountries,
    Catalog::kRegions,          Catalog::kUnits,       Catalog::kPurposes};

constexpr std::size_t Slot(Catalog c) { return static_cast<std::size_t>(c); }

struct CatalogInfo {
  std::string_view key;  // "businessEntities": command line, control interface
  uint64_t default_size;
};

const CatalogInfo& Info(Catalog c);
std::optional<Catalog> CatalogByKey(std::string_view key);

// The largest catalog the sandbox serves.
inline constexpr uint64_t kMaxCatalogSize = 1'000'000;

// The record type of each catalog, and the catalog of each record type.
template <Catalog C>
struct RecordOf;
template <class T>
struct CatalogOf;
#define VESK_SANDBOX_CATALOG(C, T)               \
  template <>                                    \
  struct RecordOf<Catalog::C> {                  \
    using type = models::T;                      \
  };                                             \
  template <>                                    \
  struct CatalogOf<models::T> {                  \
    static constexpr Catalog value = Catalog::C; \
  };
VESK_SANDBOX_CATALOG(kBusinessEntities, BusinessEntity)
VESK_SANDBOX_CATALOG(kEnterprises, Enterprise)
VESK_SANDBOX_CATALOG(kCountries, Country)
VESK_SANDBOX_CATALOG(kRegions, Region)
VESK_SANDBOX_CATALOG(kUnits, Unit)
VESK_SANDBOX_CATALOG(kPurposes, Purpose)
#undef VESK_SANDBOX_CATALOG

// Calls f(meta::Tag<T>{}) with T the record type of catalog c.
template <class F>
decltype(auto) WithRecordType(Catalog c, F&& f) {
  switch (c) {
    case Catalog::kBusinessEntities: return f(meta::Tag<models::BusinessEntity>{});
    case Catalog::kEnterprises: return f(meta::Tag<models::Enterprise>{});
    case Catalog::kCountries: return f(meta::Tag<models::Country>{});
    case Catalog::kRegions: return f(meta::Tag<models::Region>{});
    case Catalog::kUnits: return f(meta::Tag<models::Unit>{});
    case Catalog::kPurposes: break;
  }
  return f(meta::Tag<models::Purpose>{});
}

}  // namespace vesk::sandbox
