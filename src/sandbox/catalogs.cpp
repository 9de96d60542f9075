#include "sandbox/catalogs.h"

#include "sandbox/words.h"

namespace vesk::sandbox {
namespace {

using U = config::ServiceURLs;

// In the order of Catalog. The reference catalogs start with as many records
// as their vocabularies have names; larger ones repeat them, numbered.
constexpr std::array<CatalogInfo, kCatalogCount> kInfo = {{
    {"businessEntities", &U::URL_BusinessEntityService, "getBusinessEntityListRequest",
     "getBusinessEntityChangesListRequest", "getBusinessEntityByGuidRequest", "businessEntityList", 300},
    {"enterprises", &U::URL_EnterpriseService, "getEnterpriseListRequest", "getEnterpriseChangesListRequest",
     "getEnterpriseByGuidRequest", "enterpriseList", 300},
    {"countries", &U::URL_CountryService, "getAllCountryListRequest", "getCountryChangesListRequest",
     "getCountryByGuidRequest", "countryList", words::kCountries.size()},
    {"regions", &U::URL_RegionService, "getRegionListRequest", "getRegionChangesListRequest",
     "getRegionByGuidRequest", "regionList", words::kRegions.size()},
    {"units", &U::URL_UnitService, "getUnitListRequest", "getUnitChangesListRequest", "getUnitByGuidRequest",
     "unitList", words::kUnits.size()},
    {"purposes", &U::URL_PurposeService, "getPurposeListRequest", "getPurposeChangesListRequest",
     "getPurposeByGuidRequest", "purposeList", words::kPurposes.size()},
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

}  // namespace vesk::sandbox
