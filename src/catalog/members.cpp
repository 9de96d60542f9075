#include "catalog/members.h"

#include "catalog/repository/catalog_repository_impl.h"

template class vesk::catalog::Repository<vesk::models::Enterprise>;
template class vesk::catalog::Repository<vesk::models::BusinessEntity>;
template class vesk::catalog::Repository<vesk::models::Country>;
template class vesk::catalog::Repository<vesk::models::Unit>;
template class vesk::catalog::Repository<vesk::models::Region>;
template class vesk::catalog::Repository<vesk::models::Purpose>;
