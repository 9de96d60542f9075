#include "sandbox/catalogs.h"

#include "sandbox/words.h"

namespace vesk::sandbox {
namespace {

// In the order of Catalog. The reference catalogs start with as many records
// as their vocabularies have names; larger ones repeat them, numbered.
constexpr std::array<CatalogInfo, kCatalogCount> kInfo = {{
    {"businessEntities", 300},
    {"enterprises", 300},
    {"countries", words::kCountries.size()},
    {"regions", words::kRegions.size()},
    {"units", words::kUnits.size()},
    {"purposes", words::kPurposes.size()},
}};

}  // namespace

const CatalogInfo& Info(Catalog c) { return kInfo[Slot(c)]; }

std::optional<Catalog> CatalogByKey(std::string_view key) {
  for (Catalog c : kCatalogs) {
    if (Info(c).key == key) return c;
  }
  return std::nullopt;
}

}  // namespace vesk::sandbox
