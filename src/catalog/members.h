// The six members of the catalog family, each under its own name.
#pragma once

#include <memory>

#include "catalog/repository/catalog_repository.h"
#include "models/catalog.h"

namespace vesk::catalog {

using EnterpriseRepository = Repository<models::Enterprise>;
using BusinessEntityRepository = Repository<models::BusinessEntity>;
using CountryRepository = Repository<models::Country>;
using UnitRepository = Repository<models::Unit>;
using RegionRepository = Repository<models::Region>;
using PurposeRepository = Repository<models::Purpose>;

inline constexpr Names kEnterpriseNames{"Enterprise", "Enterprises", "enterprises", "EnterpriseSyncTime"};
inline constexpr Names kBusinessEntityNames{"BusinessEntity", "BusinessEntities", "businessEntities",
                                            "BusinessEntitySyncTime"};
inline constexpr Names kCountryNames{"Country", "Countries", "countries", "CountrySyncTime"};
inline constexpr Names kUnitNames{"Unit", "Units", "units", "UnitSyncTime"};
inline constexpr Names kRegionNames{"Region", "Regions", "regions", "RegionSyncTime"};
inline constexpr Names kPurposeNames{"Purpose", "Purposes", "purposes", "PurposeSyncTime"};

}  // namespace vesk::catalog

extern template class vesk::catalog::Repository<vesk::models::Enterprise>;
extern template class vesk::catalog::Repository<vesk::models::BusinessEntity>;
extern template class vesk::catalog::Repository<vesk::models::Country>;
extern template class vesk::catalog::Repository<vesk::models::Unit>;
extern template class vesk::catalog::Repository<vesk::models::Region>;
extern template class vesk::catalog::Repository<vesk::models::Purpose>;
