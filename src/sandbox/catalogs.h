// The six reference catalogs as the sandbox serves them: which record type
// and which of the gateway's traits records belong to each. The service
// paths, operations and element names are the gateway's, read from there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/answers.h"
#include "config/params.h"
#include "models/catalog.h"

namespace vesk::sandbox {

enum class Catalog : uint8_t { kBusinessEntities, kEnterprises, kCountries, kRegions, kUnits, kPurposes };
inline constexpr std::size_t kCatalogCount = 6;
inline constexpr std::array<Catalog, kCatalogCount> kCatalogs = {
    Catalog::kBusinessEntities, Catalog::kEnterprises, Catalog::kCountries,
    Catalog::kRegions,          Catalog::kUnits,       Catalog::kPurposes};

constexpr std::size_t Slot(Catalog c) { return static_cast<std::size_t>(c); }

struct CatalogInfo {
  std::string_view key;         // "businessEntities": command line, control interface
  const catalog::Names* names;  // the gateway's names of its service, operations and answers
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
// The gateway's traits record of each record type.
template <class T>
struct TraitsOf;
#define VESK_SANDBOX_CATALOG(C, T)                                   \
  template <>                                                        \
  struct RecordOf<Catalog::C> {                                      \
    using type = models::T;                                          \
  };                                                                 \
  template <>                                                        \
  struct CatalogOf<models::T> {                                      \
    static constexpr Catalog value = Catalog::C;                     \
  };                                                                 \
  template <>                                                        \
  struct TraitsOf<models::T> {                                       \
    using type = catalog::T##Catalog;                                \
  };
VESK_SANDBOX_CATALOG(kBusinessEntities, BusinessEntity)
VESK_SANDBOX_CATALOG(kEnterprises, Enterprise)
VESK_SANDBOX_CATALOG(kCountries, Country)
VESK_SANDBOX_CATALOG(kRegions, Region)
VESK_SANDBOX_CATALOG(kUnits, Unit)
VESK_SANDBOX_CATALOG(kPurposes, Purpose)
#undef VESK_SANDBOX_CATALOG

// A list page of records T, as the gateway reads it.
template <class T>
using PageOf = catalog::Page<typename TraitsOf<T>::type>;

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

// The element of one record: the last step of the entries' XML name
// ("location>enterprise,omitempty" gives "enterprise").
template <class T>
constexpr std::string_view RecordElement() {
  std::string_view entries = TraitsOf<T>::type::names.entries;
  entries = entries.substr(0, entries.find(','));
  return entries.substr(entries.rfind('>') + 1);
}

// "getXResponse" for "getXRequest".
std::string ResponseElement(std::string_view request);
// The list element of full and changes answers: "businessEntityList".
std::string_view ListElement(const catalog::Names& names);

}  // namespace vesk::sandbox
