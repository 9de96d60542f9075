#include "sandbox/catalogs.h"

#include "sandbox/words.h"

namespace vesk::sandbox {
namespace {

// In the order of Catalog. The reference catalogs start with as many records
// as their vocabularies have names; larger ones repeat them, numbered.
constexpr std::array<CatalogInfo, kCatalogCount> kInfo = {{
    {"businessEntities", &catalog::BusinessEntityCatalog::names, 300},
    {"enterprises", &catalog::EnterpriseCatalog::names, 300},
    {"countries", &catalog::CountryCatalog::names, words::kCountries.size()},
    {"regions", &catalog::RegionCatalog::names, words::kRegions.size()},
    {"units", &catalog::UnitCatalog::names, words::kUnits.size()},
    {"purposes", &catalog::PurposeCatalog::names, words::kPurposes.size()},
}};

}  // namespace

const CatalogInfo& Info(Catalog c) { return kInfo[Slot(c)]; }

std::optional<Catalog> CatalogByKey(std::string_view key) {
  for (Catalog c : kCatalogs) {
    if (Info(c).key == key) return c;
  }
  return std::nullopt;
}

std::string ResponseElement(std::string_view request) {
  constexpr std::string_view kRequest = "Request";
  if (request.ends_with(kRequest)) request.remove_suffix(kRequest.size());
  return std::string(request) + "Response";
}

std::string_view ListElement(const catalog::Names& names) {
  return names.list_path.substr(names.list_path.rfind('>') + 1);
}

}  // namespace vesk::sandbox
