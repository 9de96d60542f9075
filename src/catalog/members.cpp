/*
 * Explicitly instantiates each catalog's templates from the _impl headers included here, so other
 * files can use them through their declarations alone.
 */
#include "catalog/members.h"

#include "catalog/delivery/http/catalog_handler_impl.h"
#include "catalog/repository/catalog_repository_impl.h"
#include "catalog/usecase/catalog_usecase_impl.h"
#include "catalog/usecase/vesk_usecase.h"

// For one catalog C, this instantiates its repository, use case, list-answer decoder, handler and
// handler registration. It is expanded once for each catalog name VESK_CATALOG_MEMBERS supplies.
#define VESK_CATALOG_INSTANCE(C)                                                                         \
  template class vesk::catalog::Repository<vesk::catalog::C>;                                            \
  template class vesk::catalog::Usecase<vesk::catalog::C>;                                               \
  template vesk::Result<vesk::catalog::Page<vesk::catalog::C>>                                           \
  vesk::catalog::UnmarshallListResponse<vesk::catalog::C>(std::string_view);                             \
  template struct vesk::catalog::Handler<vesk::catalog::C>;                                              \
  template void vesk::catalog::NewHandler<vesk::catalog::C>(                                             \
      vesk::http::Server&, std::shared_ptr<vesk::catalog::Usecase<vesk::catalog::C>>, std::shared_ptr<vesk::Tasks>);
VESK_CATALOG_MEMBERS(VESK_CATALOG_INSTANCE)
#undef VESK_CATALOG_INSTANCE
