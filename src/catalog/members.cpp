#include "catalog/members.h"

#include "catalog/repository/catalog_repository_impl.h"

#define VESK_CATALOG_INSTANCE(C) template class vesk::catalog::Repository<vesk::catalog::C>;
VESK_CATALOG_MEMBERS(VESK_CATALOG_INSTANCE)
#undef VESK_CATALOG_INSTANCE
