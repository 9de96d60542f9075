// The REST routes of the catalog family, nine per catalog under its plural
// and singular paths ("/units", "/unit"), served by one handler over the
// catalog's use case.
#pragma once

#include <memory>

#include "base/tasks.h"
#include "catalog/usecase/catalog_usecase.h"
#include "httpserver/server.h"

namespace vesk::catalog {

struct Handler {
  const Traits& traits;  // the catalog's paths, names and codec
  std::shared_ptr<CatalogUsecase> BeUsecase;
  std::shared_ptr<Tasks> background;  // where the synchronisation routes start theirs

  // The stored array, streamed from the store as it lies there.
  void FetchAll(http::Request& req, http::Response& res) const;
  void Store(http::Request& req, http::Response& res) const;
  void FetchByGUID(http::Request& req, http::Response& res) const;
  void Delete(http::Request& req, http::Response& res) const;
  void FetchByGUIDnoCache(http::Request& req, http::Response& res) const;
  // The synchronisations answer at once; only their own log shows their course.
  void SyncChanged(http::Request& req, http::Response& res) const;
  void SyncAll(http::Request& req, http::Response& res) const;
  void ResetSyncTime(http::Request& req, http::Response& res) const;
  void FetchSyncTime(http::Request& req, http::Response& res) const;
};

// Creates the handler of the catalog and registers its routes. The routes
// follow the traits alone, so they can be listed before any use case exists.
void NewHandler(http::Server& server, const Traits& traits, std::shared_ptr<CatalogUsecase> usecase,
                std::shared_ptr<Tasks> background);

}  // namespace vesk::catalog
