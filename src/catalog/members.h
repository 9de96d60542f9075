// The six members of the catalog family, each under its own name.
#pragma once

#include "catalog/repository/catalog_repository.h"
#include "catalog/traits.h"

namespace vesk::catalog {

using EnterpriseRepository = Repository<EnterpriseCatalog>;
using BusinessEntityRepository = Repository<BusinessEntityCatalog>;
using CountryRepository = Repository<CountryCatalog>;
using UnitRepository = Repository<UnitCatalog>;
using RegionRepository = Repository<RegionCatalog>;
using PurposeRepository = Repository<PurposeCatalog>;

}  // namespace vesk::catalog

#define VESK_CATALOG_MEMBERS(X) \
  X(EnterpriseCatalog)          \
  X(BusinessEntityCatalog)      \
  X(CountryCatalog)             \
  X(UnitCatalog)                \
  X(RegionCatalog)              \
  X(PurposeCatalog)

#define VESK_CATALOG_EXTERN(C) extern template class vesk::catalog::Repository<vesk::catalog::C>;
VESK_CATALOG_MEMBERS(VESK_CATALOG_EXTERN)
#undef VESK_CATALOG_EXTERN
