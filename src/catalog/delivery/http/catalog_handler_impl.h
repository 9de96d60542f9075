// The family's routes; included only by the .cpp file that instantiates the
// members.
#pragma once

#include <cstdio>
#include <string>

#include "catalog/delivery/http/catalog_handler.h"
#include "log/escape.h"
#include "log/log.h"
#include "rest/bind.h"
#include "rest/respond.h"
#include "rest/route.h"

namespace vesk::catalog {

template <class C>
void Handler<C>::FetchAll(http::Request&, http::Response& res) const {
  // The stored array is not decoded: the parts and the owner that keeps them valid move into the
  // response together.
  Result<persistence::Blob> all = BeUsecase->FetchAllBlob();
  log::Trace("FetchAll handler:", all->size());
  rest::JSONBlob(res, 200, std::move(all->parts), std::move(all->keep));
}

template <class C>
void Handler<C>::Store(http::Request& req, http::Response& res) const {
  using T = typename C::Record;
  // The bound record is stored, and ResultOf receives both the store's error and the record, so
  // the reply can carry either the failure or the record with 201.
  rest::BindAndReply<T>(req, res, 201, [&](const T& record) { return ResultOf(BeUsecase->Store(record), record); });
}

template <class C>
void Handler<C>::FetchByGUID(http::Request& req, http::Response& res) const {
  const std::string guid(req.Param("guid"));
  // The GUID is escaped before it reaches stderr, so a path with control characters cannot break
  // the log line.
  std::fprintf(stderr, "guid:  %s\n", log::Escaped(guid).c_str());
  // The use case's Result goes straight to rest::Reply, with 200 as the status for a found record.
  rest::Reply(req, res, 200, BeUsecase->FetchByGUID(guid));
}

template <class C>
void Handler<C>::Delete(http::Request& req, http::Response& res) const {
  // The GUID is passed straight from the path, without logging; "deleted" is sent only when the
  // use case returns no error.
  if (Error err = BeUsecase->DeleteByGUID(std::string(req.Param("guid")))) return rest::Fail(req, res, err);
  rest::JSON(req, res, 200, std::string("deleted"));
}

template <class C>
void Handler<C>::FetchByGUIDnoCache(http::Request& req, http::Response& res) const {
  const std::string guid(req.Param("guid"));
  std::fprintf(stderr, "guid:  %s\n", log::Escaped(guid).c_str());
  // Differs from FetchByGUID only in calling the use case's GetByGUID.
  rest::Reply(req, res, 200, BeUsecase->GetByGUID(guid));
}

template <class C>
void Handler<C>::SyncChanged(http::Request& req, http::Response& res) const {
  // The lambda copies the use-case pointer, so the use case outlives this request for the
  // background run; the run's result is dropped.
  background->Start([usecase = BeUsecase] { (void)usecase->GetChangesList(); });
  // The reply names the catalog: C::names.singular "Unit" gives "GetUnitChangesList started".
  rest::JSON(req, res, 200, "Get" + std::string(C::names.singular) + "ChangesList started");
}

template <class C>
void Handler<C>::SyncAll(http::Request& req, http::Response& res) const {
  background->Start([usecase = BeUsecase] { (void)usecase->GetList(); });
  rest::JSON(req, res, 200, "Get" + std::string(C::names.singular) + "List started");
}

template <class C>
void Handler<C>::ResetSyncTime(http::Request& req, http::Response& res) const {
  (void)BeUsecase->ResetSyncTime();
  // The reset's result is discarded, so the answer is 200 whatever the reset returned.
  rest::JSON(req, res, 200, std::string("SyncTime had been reset"));
}

template <class C>
void Handler<C>::FetchSyncTime(http::Request& req, http::Response& res) const {
  Result<models::VeskTime> t = BeUsecase->FetchSyncTime();
  // A missing or unreadable sync time both answer 404 with "{}".
  if (!t.ok()) return rest::JSONBytes(req, res, 404, "{}");
  rest::JSON(req, res, 200, t->String());
}

template <class C>
void NewHandler(http::Server& server, std::shared_ptr<Usecase<C>> usecase, std::shared_ptr<Tasks> background) {
  using H = Handler<C>;
  // The use case and task runner move into one const handler, which every route below shares.
  auto h = std::make_shared<const H>(H{std::move(usecase), std::move(background)});
  // The paths are copied into strings so suffixes can be appended, e.g. "/unit" becomes
  // "/unit/:guid/nocache".
  const std::string plural(C::names.plural_path);
  const std::string one(C::names.singular_path);
  rest::Route(server, "GET", plural, h, &H::FetchAll);
  rest::Route(server, "POST", one, h, &H::Store);
  rest::Route(server, "GET", one + "/:guid", h, &H::FetchByGUID);
  rest::Route(server, "DELETE", one + "/:guid", h, &H::Delete);
  rest::Route(server, "GET", one + "/:guid/nocache", h, &H::FetchByGUIDnoCache);
  rest::Route(server, "GET", plural + "/syncChanged", h, &H::SyncChanged);
  rest::Route(server, "GET", plural + "/syncAll", h, &H::SyncAll);
  rest::Route(server, "GET", plural + "/syncResetTime", h, &H::ResetSyncTime);
  rest::Route(server, "GET", plural + "/syncTime", h, &H::FetchSyncTime);
}

}  // namespace vesk::catalog
