// Everything by which the six reference catalogs differ, one traits record
// per catalog: its names and the codec of its record type. The repository,
// use case and handler of the family are one engine that reads a catalog's
// names from its traits record alone, so one catalog cannot be served with
// another's names. The record types stand in the six descriptions below,
// which the answer records (catalog/answers.h) and the codecs are made from;
// the table itself is in traits.cpp.
#pragma once

#include <semaphore>
#include <string>
#include <string_view>

#include "catalog/codec.h"
#include "config/params.h"
#include "models/catalog.h"

namespace vesk::catalog {

// The bucket that holds every catalog's sync time.
inline constexpr std::string_view ModelsBucket = "models";

struct Names {
  std::string_view singular;     // the record's word in texts and operation names: "Enterprise"
  std::string_view plural;       // "Enterprises"
  std::string_view bucket;       // its bucket in "catalog.db"
  std::string_view synctimekey;  // its sync time's key in ModelsBucket
  // The operation elements of the three requests.
  std::string_view list_operation;
  std::string_view changes_operation;
  std::string_view guid_operation;
  // Where the answers hold the two list elements and the single record, and
  // where a list element holds its records.
  std::string_view list_path;
  std::string_view changes_path;
  std::string_view entries;
  std::string_view guid_path;
  std::string config::ServiceURLs::*url;  // the Settings field of its service address
  // The roots of its REST routes.
  std::string_view plural_path;
  std::string_view singular_path;
};

// A traits record: an entry of the table.
struct Traits {
  const Names& names;
  Codec codec;
  // Lets one by-GUID fetch of the catalog reach the remote service at a time.
  mutable std::binary_semaphore sem{1};
};

// The description of a catalog: its record type, its names and its entry
// in the table.
struct EnterpriseCatalog {
  using Record = models::Enterprise;
  static constexpr Names names{
      .singular = "Enterprise",
      .plural = "Enterprises",
      .bucket = "enterprises",
      .synctimekey = "EnterpriseSyncTime",
      .list_operation = "getEnterpriseListRequest",
      .changes_operation = "getEnterpriseChangesListRequest",
      .guid_operation = "getEnterpriseByGuidRequest",
      .list_path = "Body>getEnterpriseListResponse>enterpriseList",
      .changes_path = "Body>getEnterpriseChangesListResponse>enterpriseList",
      .entries = "location>enterprise,omitempty",
      .guid_path = "Body>getEnterpriseByGuidResponse>enterprise",
      .url = &config::ServiceURLs::URL_EnterpriseService,
      .plural_path = "/enterprises",
      .singular_path = "/enterprise",
  };
  static const Traits& traits;
};

struct BusinessEntityCatalog {
  using Record = models::BusinessEntity;
  static constexpr Names names{
      .singular = "BusinessEntity",
      .plural = "BusinessEntities",
      .bucket = "businessEntities",
      .synctimekey = "BusinessEntitySyncTime",
      .list_operation = "getBusinessEntityListRequest",
      .changes_operation = "getBusinessEntityChangesListRequest",
      .guid_operation = "getBusinessEntityByGuidRequest",
      .list_path = "Body>getBusinessEntityListResponse>businessEntityList",
      .changes_path = "Body>getBusinessEntityChangesListResponse>businessEntityList",
      .entries = "businessEntity",
      .guid_path = "Body>getBusinessEntityByGuidResponse>businessEntity",
      .url = &config::ServiceURLs::URL_BusinessEntityService,
      .plural_path = "/businessEntities",
      .singular_path = "/businessEntity",
  };
  static const Traits& traits;
};

struct CountryCatalog {
  using Record = models::Country;
  static constexpr Names names{
      .singular = "Country",
      .plural = "Countries",
      .bucket = "countries",
      .synctimekey = "CountrySyncTime",
      .list_operation = "getAllCountryListRequest",
      .changes_operation = "getCountryChangesListRequest",
      .guid_operation = "getCountryByGuidRequest",
      .list_path = "Body>getAllCountryListResponse>countryList",
      .changes_path = "Body>getCountryChangesListResponse>countryList",
      .entries = "country",
      .guid_path = "Body>getCountryByGuidResponse>country",
      .url = &config::ServiceURLs::URL_CountryService,
      .plural_path = "/countries",
      .singular_path = "/country",
  };
  static const Traits& traits;
};

struct UnitCatalog {
  using Record = models::Unit;
  static constexpr Names names{
      .singular = "Unit",
      .plural = "Units",
      .bucket = "units",
      .synctimekey = "UnitSyncTime",
      .list_operation = "getUnitListRequest",
      .changes_operation = "getUnitChangesListRequest",
      .guid_operation = "getUnitByGuidRequest",
      .list_path = "Body>getUnitListResponse>unitList",
      .changes_path = "Body>getUnitChangesListResponse>unitList",
      .entries = "unit",
      .guid_path = "Body>getUnitByGuidResponse>unit",
      .url = &config::ServiceURLs::URL_UnitService,
      .plural_path = "/units",
      .singular_path = "/unit",
  };
  static const Traits& traits;
};

struct RegionCatalog {
  using Record = models::Region;
  static constexpr Names names{
      .singular = "Region",
      .plural = "Regions",
      .bucket = "regions",
      .synctimekey = "RegionSyncTime",
      .list_operation = "getRegionListRequest",
      .changes_operation = "getRegionChangesListRequest",
      .guid_operation = "getRegionByGuidRequest",
      .list_path = "Body>getRegionListResponse>regionList",
      .changes_path = "Body>getRegionChangesListResponse>regionList",
      .entries = "region",
      .guid_path = "Body>getRegionByGuidResponse>region",
      .url = &config::ServiceURLs::URL_RegionService,
      .plural_path = "/regions",
      .singular_path = "/region",
  };
  static const Traits& traits;
};

struct PurposeCatalog {
  using Record = models::Purpose;
  static constexpr Names names{
      .singular = "Purpose",
      .plural = "Purposes",
      .bucket = "purposes",
      .synctimekey = "PurposeSyncTime",
      .list_operation = "getPurposeListRequest",
      .changes_operation = "getPurposeChangesListRequest",
      .guid_operation = "getPurposeByGuidRequest",
      .list_path = "Body>getPurposeListResponse>purposeList",
      .changes_path = "Body>getPurposeChangesListResponse>purposeList",
      .entries = "purpose",
      .guid_path = "Body>getPurposeByGuidResponse>purpose",
      .url = &config::ServiceURLs::URL_PurposeService,
      .plural_path = "/purposes",
      .singular_path = "/purpose",
  };
  static const Traits& traits;
};

}  // namespace vesk::catalog
