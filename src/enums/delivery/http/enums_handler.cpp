/*
 * Serves the use case's JSON code tables at GET /enums. A rendering error goes to rest::Fail
 * instead of a 200 answer.
 */
#include "enums/delivery/http/enums_handler.h"

#include "rest/respond.h"
#include "rest/route.h"

namespace vesk::enums {

void EnumsHandler::GetEnums(http::Request& req, http::Response& res) const {
  Result<std::string> doc = EUsecase->GetEnumsJSON();
  if (!doc.ok()) {
    rest::Fail(req, res, doc.error());
    return;
  }
  rest::JSONBlob(res, 200, std::move(doc).value());
}

void NewEnumsHandler(http::Server& server, std::shared_ptr<const Usecase> usecase) {
  // A single handler object, shared by the route, holds the use case for as long as the route
  // needs it.
  auto h = std::make_shared<const EnumsHandler>(EnumsHandler{std::move(usecase)});
  rest::Route(server, "GET", "/enums", h, &EnumsHandler::GetEnums);
}

}  // namespace vesk::enums
