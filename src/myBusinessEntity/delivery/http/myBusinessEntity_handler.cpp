/*
 * Serves the own business entity over HTTP. The registrar binds three GET routes to one shared
 * const handler, and each handler asks the usecase and writes JSON or plain text. FetchEnterprises
 * looks up the entity named by IssuerID in the settings. The unlock takes its enterprise and type
 * from route parameters.
 */
#include "myBusinessEntity/delivery/http/myBusinessEntity_handler.h"

#include "config/params.h"
#include "json/types.h"
#include "log/log.h"
#include "myBusinessEntity/usecase/locks.h"
#include "rest/respond.h"
#include "rest/route.h"

namespace vesk::myBusinessEntity {

void MyBusinessEntityHandler::FetchEnterprises(http::Request& req, http::Response& res) const {
  const std::string& issuer = config::Settings().IssuerID;
  log::Trace("FetchEnterprises for entguid: ", issuer);
  Result<models::MyBusinessEntity> be = MyBeUsecase->FetchEnterprises(issuer);
  // Nothing stored yet (or unreadable): the answer is null, not an error.
  rest::JSON(req, res, 200, be.ok() ? json::OwnBusinessEntity(std::move(*be)) : std::nullopt);
}

void MyBusinessEntityHandler::GetActivityLocationList(http::Request& req, http::Response& res) const {
  log::Trace("handler GetActivityLocationList for BE guid: ", config::Settings().IssuerID);
  rest::Reply(req, res, 200, MyBeUsecase->GetActivityLocationList());
}

void MyBusinessEntityHandler::UnlockEnterprise(http::Request& req, http::Response& res) const {
  log::Trace("Unlock enterprise handler: ", config::Settings().IssuerID);
  // Any true result of UnLockEnterprise is answered 500 with an empty body; the IssuerID logged
  // above is not the entguid being unlocked.
  if (MyBeUsecase->UnLockEnterprise(std::string(req.Param("entguid")), req.Param("type"))) {
    return rest::Text(res, 500, "");
  }
  rest::Text(res, 200, "unlocked");
}

void NewMyBusinessEntityHandler(http::Server& server, std::shared_ptr<MyBusinessEntityUsecase> usecase) {
  using H = MyBusinessEntityHandler;
  auto h = std::make_shared<const H>(H{std::move(usecase)});
  rest::Route(server, "GET", "/myBusinessEntity/enterprises", h, &H::FetchEnterprises);
  rest::Route(server, "GET", "/myBusinessEntity/getActivityLocationList", h, &H::GetActivityLocationList);
  // kUnlockRoute must bind the entguid and type parameters that UnlockEnterprise reads.
  rest::Route(server, "GET", std::string(kUnlockRoute), h, &H::UnlockEnterprise);
}

}  // namespace vesk::myBusinessEntity
