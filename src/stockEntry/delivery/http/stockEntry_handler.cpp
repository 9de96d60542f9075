/*
 * Maps an own enterprise's stock-entry routes onto the usecase. The list operation is queued
 * through the application pipeline under the configured user login. Single entries are answered as
 * JSON or as XML under the root "StockEntry", the whole stock is streamed as JSON, and a
 * discrepancy is resolved once its body has been checked. Path parameters are escaped before being
 * written to stderr.
 */
#include "stockEntry/delivery/http/stockEntry_handler.h"

#include <cmath>
#include <cstdio>

#include "application/delivery/http/queued.h"
#include "config/params.h"
#include "json/decode.h"
#include "log/escape.h"
#include "rest/bind.h"
#include "rest/respond.h"
#include "rest/route.h"
#include "xml/decode.h"

namespace vesk::stockEntry {

void StockEntryHandler::GetStockEntryListOperation(http::Request& req, http::Response& res) const {
  // Copied out of the request so it can be escaped, logged and passed on as a string.
  const std::string entguid(req.Param("entguid"));
  std::fprintf(stderr, "enterprise uuid:  %s\n", log::Escaped(entguid).c_str());
  // The usecase's answer for the queued operation is passed to AnswerQueued, which writes the
  // response.
  application::AnswerQueued(req, res,
                            StockEntryUsecase->GetStockEntryListOperation(config::Settings().UserLogin, entguid));
}

void StockEntryHandler::GetByGUID(http::Request& req, http::Response& res) const {
  const std::string entguid(req.Param("entguid"));
  const std::string guid(req.Param("guid"));
  Result<models::StockEntry> e = StockEntryUsecase->GetByGUID(entguid, guid);
  std::fprintf(stderr, "stockentry GetByGUID handler entguid %s entry guid:  %s\n", log::Escaped(entguid).c_str(),
               log::Escaped(guid).c_str());
  rest::Reply(req, res, 200, e);
}

void StockEntryHandler::GetByGUIDXML(http::Request& req, http::Response& res) const {
  const std::string entguid(req.Param("entguid"));
  const std::string guid(req.Param("guid"));
  std::fprintf(stderr, "stockentry GetbyGUIDXML handler entguid %s entry guid:  %s\n", log::Escaped(entguid).c_str(),
               log::Escaped(guid).c_str());
  // The same lookup as GetByGUID, written as XML with "StockEntry" as the root element.
  rest::ReplyXML(req, res, StockEntryUsecase->GetByGUID(entguid, guid), "StockEntry");
}

void StockEntryHandler::getAllIncoming(http::Request& req, http::Response& res) const {
  const std::string entguid(req.Param("entguid"));
  std::fprintf(stderr, "GetStockEntryListOperation for enterprise:  %s\n", log::Escaped(entguid).c_str());
  // Streamed rather than built in one piece, so a large stock is not held in memory as a whole
  // reply.
  rest::JSONStreamed(req, res, 200, StockEntryUsecase->GetByEnterpriseGuid(entguid));
}

void StockEntryHandler::ResolveDiscrepancy(http::Request& req, http::Response& res) const {
  CountedVolume counted;
  // A body that cannot be bound is answered as unreadable, and nothing else runs.
  if (Error err = rest::Bind(req, counted)) return rest::Unreadable(req, res, err);
  // Missing (still NaN), negative or not finite: nothing to resolve to.
  if (!(counted.Volume >= 0) || std::isinf(counted.Volume)) {
    return rest::Unreadable(req, res,
                            Error::New("Volume: the counted volume, a finite number of at least 0, is required"));
  }
  // The volume is in the entry's own unit; the entry is named by the path's entguid and guid.
  Error err = StockEntryUsecase->ResolveDiscrepancyOperation(
      config::Settings().UserLogin, std::string(req.Param("entguid")), std::string(req.Param("guid")), counted.Volume);
  if (err) return rest::Fail(req, res, err);
  // Success is answered with an empty JSON string body.
  rest::JSON(req, res, 200, std::string());
}

void NewStockEntryHandler(http::Server& server, std::shared_ptr<Usecase> usecase) {
  using H = StockEntryHandler;
  // One const handler is shared by every route below.
  auto h = std::make_shared<const H>(H{std::move(usecase)});
  rest::Route(server, "GET", "myenterprise/:entguid/stockentries/GetStockEntryListOperation", h,
              &H::GetStockEntryListOperation);
  // This path differs from the XML one only in the segment "stockentry" against "stockentryXML".
  rest::Route(server, "GET", "myenterprise/:entguid/stockentry/:guid", h, &H::GetByGUID);
  rest::Route(server, "GET", "myenterprise/:entguid/stockentryXML/:guid", h, &H::GetByGUIDXML);
  rest::Route(server, "GET", "myenterprise/:entguid/stockentries", h, &H::getAllIncoming);
  rest::Route(server, "POST", "myenterprise/:entguid/stockentry/:guid/resolveDiscrepancy", h, &H::ResolveDiscrepancy);
}

}  // namespace vesk::stockEntry
