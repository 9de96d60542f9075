// The REST routes of the catalog family, nine per catalog under its plural
// and singular paths ("/units", "/unit"). Written once over a traits record.
#pragma once

#include <memory>

#include "base/tasks.h"
#include "catalog/usecase/catalog_usecase.h"
#include "httpserver/server.h"

namespace vesk::catalog {

template <class C>
struct Handler {
  std::shared_ptr<Usecase<C>> BeUsecase;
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

template <class C>
void NewHandler(http::Server& server, std::shared_ptr<Usecase<C>> usecase, std::shared_ptr<Tasks> background);

}  // namespace vesk::catalog
