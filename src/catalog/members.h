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

using EnterpriseHandler = Handler<EnterpriseCatalog>;
using BusinessEntityHandler = Handler<BusinessEntityCatalog>;
using CountryHandler = Handler<CountryCatalog>;
using UnitHandler = Handler<UnitCatalog>;
using RegionHandler = Handler<RegionCatalog>;
using PurposeHandler = Handler<PurposeCatalog>;

inline constexpr auto NewEnterpriseHandler = &NewHandler<EnterpriseCatalog>;
inline constexpr auto NewBusinessEntityHandler = &NewHandler<BusinessEntityCatalog>;
inline constexpr auto NewCountryHandler = &NewHandler<CountryCatalog>;
inline constexpr auto NewUnitHandler = &NewHandler<UnitCatalog>;
inline constexpr auto NewRegionHandler = &NewHandler<RegionCatalog>;
inline constexpr auto NewPurposeHandler = &NewHandler<PurposeCatalog>;

}  // namespace vesk::catalog

#define VESK_CATALOG_MEMBERS(X) \
  X(EnterpriseCatalog)          \
  X(BusinessEntityCatalog)      \
  X(CountryCatalog)             \
  X(UnitCatalog)                \
  X(RegionCatalog)              \
  X(PurposeCatalog)

#define VESK_CATALOG_EXTERN(C)                                                                                   \
  extern template class vesk::catalog::Repository<vesk::catalog::C>;                                             \
  extern template class vesk::catalog::Usecase<vesk::catalog::C>;                                                \
  extern template vesk::Result<vesk::catalog::Page<vesk::catalog::C>>                                            \
  vesk::catalog::UnmarshallListResponse<vesk::catalog::C>(std::string_view);                                     \
  extern template struct vesk::catalog::Handler<vesk::catalog::C>;                                               \
  extern template void vesk::catalog::NewHandler<vesk::catalog::C>(                                              \
      vesk::http::Server&, std::shared_ptr<vesk::catalog::Usecase<vesk::catalog::C>>, std::shared_ptr<vesk::Tasks>);
VESK_CATALOG_MEMBERS(VESK_CATALOG_EXTERN)
#undef VESK_CATALOG_EXTERN
