/*
 * Builds the remote service's addresses from an endpoint and holds the process's single Params.
 */
#include "config/params.h"

#include "config/deployment.h"

namespace vesk::config {

ServiceURLs ServiceURLs::On(const std::string& e) {
  const std::string base = e + "/platform/services/2.1/";
  ServiceURLs u;
  u.URL_ApplicationService = base + "ApplicationManagementService";
  u.URL_BusinessEntityService = base + "EnterpriseService";
  u.URL_CountryService = base + "IkarService";
  u.URL_DiseaseService = base + "DictionaryService";
  u.URL_DistrictService = base + "IkarService";
  u.URL_EnterpriseService = base + "EnterpriseService";
  u.URL_LocalityService = base + "IkarService";
  u.URL_PurposeService = base + "DictionaryService";
  u.URL_RegionService = base + "IkarService";
  u.URL_ResearchMethodService = base + "DictionaryService";
  u.URL_StreetService = base + "IkarService";
  u.URL_UnitService = base + "DictionaryService";
  return u;
}

Params& Settings() {
  // Built on the first call, once even if threads race, and CurrentDeployment is read at that
  // point, so later changes to the environment do not reach it.
  static Params* p = [] {
    auto* params = new Params();  // lives until the process ends; workers may still read it at exit
    static_cast<ServiceURLs&>(*params) = ServiceURLs::On(CurrentDeployment().production);
    return params;
  }();
  return *p;
}

// The reference stays valid, since the Params is never destroyed.
const std::string& AdminKey() { return Settings().AdminKey; }

}  // namespace vesk::config
