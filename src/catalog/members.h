// The six members of the catalog family, each under its own name.
#pragma once

#include "catalog/delivery/http/catalog_handler.h"
#include "catalog/repository/catalog_repository.h"
#include "catalog/traits.h"
#include "catalog/usecase/catalog_usecase.h"

namespace vesk::catalog {

using EnterpriseRepository = Repository<EnterpriseCatalog>;
using BusinessEntityRepository = Repository<BusinessEntityCatalog>;
using CountryRepository = Repository<CountryCatalog>;
using UnitRepository = Repository<UnitCatalog>;
using RegionRepository = Repository<RegionCatalog>;
using PurposeRepository = Repository<PurposeCatalog>;

using EnterpriseUsecase = Usecase<EnterpriseCatalog>;
using BusinessEntityUsecase = Usecase<BusinessEntityCatalog>;
using CountryUsecase = Usecase<CountryCatalog>;
using UnitUsecase = Usecase<UnitCatalog>;
using RegionUsecase = Usecase<RegionCatalog>;
using PurposeUsecase = Usecase<PurposeCatalog>;

// One handler serves every catalog; its routes and texts follow the use
// case it is given.
inline constexpr auto NewEnterpriseHandler = &NewHandler;
inline constexpr auto NewBusinessEntityHandler = &NewHandler;
inline constexpr auto NewCountryHandler = &NewHandler;
inline constexpr auto NewUnitHandler = &NewHandler;
inline constexpr auto NewRegionHandler = &NewHandler;
inline constexpr auto NewPurposeHandler = &NewHandler;

}  // namespace vesk::catalog
