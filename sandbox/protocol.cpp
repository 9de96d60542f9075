/*
 * Holds the wire names of each catalog in one table indexed by Slot, and builds namespace
 * attributes and response names from request names.
 */
#include "sandbox/protocol.h"

namespace vesk::sandbox::wire {
namespace {

// In the order of Catalog.
constexpr std::array<CatalogWire, kCatalogCount> kWire = {{
    {kEnterpriseService, "getBusinessEntityListRequest", "getBusinessEntityChangesListRequest",
     "getBusinessEntityByGuidRequest", "businessEntityList", "businessEntity", ""},
    {kEnterpriseService, "getEnterpriseListRequest", "getEnterpriseChangesListRequest", "getEnterpriseByGuidRequest",
     "enterpriseList", "enterprise", "location"},
    {kIkarService, "getAllCountryListRequest", "getCountryChangesListRequest", "getCountryByGuidRequest", "countryList",
     "country", ""},
    {kIkarService, "getRegionListRequest", "getRegionChangesListRequest", "getRegionByGuidRequest", "regionList",
     "region", ""},
    {kDictionaryService, "getUnitListRequest", "getUnitChangesListRequest", "getUnitByGuidRequest", "unitList", "unit",
     ""},
    {kDictionaryService, "getPurposeListRequest", "getPurposeChangesListRequest", "getPurposeByGuidRequest",
     "purposeList", "purpose", ""},
}};

}  // namespace

std::string SchemaXmlns(std::string_view prefix, std::string_view path) {
  std::string out = " xmlns:";
  return out.append(prefix).append("=\"").append(kSchemaHost).append(path).append("\"");
}

// Slot(c) indexes kWire, whose rows follow the Catalog order, so a row out of order would give one
// catalog another's names.
const CatalogWire& WireOf(Catalog c) { return kWire[Slot(c)]; }

// A name without the "Request" suffix just gets "Response" appended, e.g. "ping" becomes
// "pingResponse".
std::string ResponseOf(std::string_view request) {
  constexpr std::string_view kRequest = "Request";
  if (request.ends_with(kRequest)) request.remove_suffix(kRequest.size());
  return std::string(request) + "Response";
}

}  // namespace vesk::sandbox::wire
