/*
 * Serves the nine REST routes of one catalog by turning each request into one call on the
 * catalog's use case and writing the outcome as JSON. NewHandler builds a single Handler from the
 * traits, the use case and the background task runner, and binds each route to one of its member
 * functions. Route paths come from the traits' plural and singular paths. Record answers send the
 * entry's JSON text exactly as the codec made it, so no record is encoded again on the way out.
 * The two synchronisation routes hand their work to the background runner and reply without
 * waiting for its result.
 */
#include "catalog/delivery/http/catalog_handler.h"

#include <cstdio>
#include <string>

#include "log/escape.h"
#include "log/log.h"
#include "rest/respond.h"
#include "rest/route.h"

namespace vesk::catalog {
namespace {

// A record's JSON form as the answer, as rest::JSON writes a record.
void ReplyEntry(const http::Request& req, http::Response& res, int status, Entry entry) {
  // An entry whose JSON could not be made has an empty json field, so it answers 500 rather than
  // an empty body with the requested status.
  if (entry.unencodable) return rest::InternalServerError(res);
  rest::JSONBytesOwned(req, res, status, std::move(entry.json));
}

// A use-case error goes to rest::Fail, which chooses the answer for that error; a found record
// answers 200 with its stored JSON.
void ReplySingle(const http::Request& req, http::Response& res, Result<Single> single) {
  if (!single.ok()) return rest::Fail(req, res, single.error());
  ReplyEntry(req, res, 200, std::move(single->entry));
}

// The path parameter is logged escaped, so control characters in a request path cannot break the
// stderr line.
std::string GUIDOf(const http::Request& req) {
  std::string guid(req.Param("guid"));
  std::fprintf(stderr, "guid:  %s\n", log::Escaped(guid).c_str());
  return guid;
}

}  // namespace

// The parts move into the response together with `keep`, which holds what the parts point into; no
// stored record is decoded here.
void Handler::FetchAll(http::Request&, http::Response& res) const {
  Result<persistence::Blob> all = BeUsecase->FetchAllBlob();
  log::Trace("FetchAll handler:", all->size());
  rest::JSONBlob(res, 200, std::move(all->parts), std::move(all->keep));
}

void Handler::Store(http::Request& req, http::Response& res) const {
  // The codec reads the body by its content type; a body that does not read is answered by
  // rest::Unreadable before anything is stored.
  Result<Entry> record = traits.codec.body(req);
  if (!record.ok()) return rest::Unreadable(req, res, record.error());
  // The reply is the same entry that was stored, so the 201 body is exactly the JSON written under
  // its GUID.
  if (Error err = BeUsecase->Store(*record)) return rest::Fail(req, res, err);
  ReplyEntry(req, res, 201, std::move(*record));
}

void Handler::FetchByGUID(http::Request& req, http::Response& res) const {
  // Same answer path as the nocache route below; only the use-case call differs.
  ReplySingle(req, res, BeUsecase->FetchByGUID(GUIDOf(req)));
}

void Handler::Delete(http::Request& req, http::Response& res) const {
  // The GUID is taken from the path without logging; "deleted" is sent only when the use case
  // reports no error.
  if (Error err = BeUsecase->DeleteByGUID(std::string(req.Param("guid")))) return rest::Fail(req, res, err);
  rest::JSON(req, res, 200, std::string("deleted"));
}

void Handler::FetchByGUIDnoCache(http::Request& req, http::Response& res) const {
  ReplySingle(req, res, BeUsecase->GetByGUID(GUIDOf(req)));
}

void Handler::SyncChanged(http::Request& req, http::Response& res) const {
  // The lambda copies the use-case pointer, so the use case stays alive for the background run
  // whatever becomes of this request; the run's result is discarded.
  background->Start([usecase = BeUsecase] { (void)usecase->GetChangesList(); });
  // The text joins the traits' singular name: a singular of "Unit" gives "GetUnitChangesList
  // started".
  rest::JSON(req, res, 200, "Get" + std::string(traits.names.singular) + "ChangesList started");
}

void Handler::SyncAll(http::Request& req, http::Response& res) const {
  background->Start([usecase = BeUsecase] { (void)usecase->GetList(); });
  rest::JSON(req, res, 200, "Get" + std::string(traits.names.singular) + "List started");
}

void Handler::ResetSyncTime(http::Request& req, http::Response& res) const {
  (void)BeUsecase->ResetSyncTime();
  // The reset's outcome is ignored, so this route answers 200 whatever the reset returned.
  rest::JSON(req, res, 200, std::string("SyncTime had been reset"));
}

void Handler::FetchSyncTime(http::Request& req, http::Response& res) const {
  Result<models::VeskTime> t = BeUsecase->FetchSyncTime();
  // Any failure to read the sync time, whether missing or undecodable, answers 404 with an empty
  // JSON object.
  if (!t.ok()) return rest::JSONBytes(req, res, 404, "{}");
  rest::JSON(req, res, 200, t->String());
}

void NewHandler(http::Server& server, const Traits& traits, std::shared_ptr<CatalogUsecase> usecase,
                std::shared_ptr<Tasks> background) {
  const Names& names = traits.names;
  // One const handler serves all nine routes of the catalog.
  auto h = std::make_shared<const Handler>(Handler{traits, std::move(usecase), std::move(background)});
  // The paths are copied into strings so suffixes can be appended: a singular path "/unit" yields
  // "/unit/:guid" and "/unit/:guid/nocache".
  const std::string plural(names.plural_path);
  const std::string one(names.singular_path);
  rest::Route(server, "GET", plural, h, &Handler::FetchAll);
  rest::Route(server, "POST", one, h, &Handler::Store);
  rest::Route(server, "GET", one + "/:guid", h, &Handler::FetchByGUID);
  rest::Route(server, "DELETE", one + "/:guid", h, &Handler::Delete);
  rest::Route(server, "GET", one + "/:guid/nocache", h, &Handler::FetchByGUIDnoCache);
  rest::Route(server, "GET", plural + "/syncChanged", h, &Handler::SyncChanged);
  rest::Route(server, "GET", plural + "/syncAll", h, &Handler::SyncAll);
  rest::Route(server, "GET", plural + "/syncResetTime", h, &Handler::ResetSyncTime);
  rest::Route(server, "GET", plural + "/syncTime", h, &Handler::FetchSyncTime);
}

}  // namespace vesk::catalog
