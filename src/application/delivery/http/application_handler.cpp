/*
 * Serves the applications over HTTP. It binds each route to a method of one shared
 * ApplicationHandler, which passes the request to the usecase and writes the answer with the rest
 * helpers.
 */
#include "application/delivery/http/application_handler.h"

#include <cstdio>

#include "log/escape.h"
#include "rest/bind.h"
#include "rest/respond.h"
#include "rest/route.h"

namespace vesk::application {

void ApplicationHandler::FetchApplications(http::Request& req, http::Response& res) const {
  // The usecase's stream is written as the JSON body while it is sent.
  rest::JSONStreamed(req, res, 200, AUsecase->Fetch());
}

void ApplicationHandler::Store(http::Request& req, http::Response& res) const {
  // BindAndReply decodes the body into an Application and answers 201 with what Store returns.
  rest::BindAndReply<models::Application>(req, res, 201, [&](const models::Application& a) { return AUsecase->Store(a); });
}

void ApplicationHandler::GetByID(http::Request& req, http::Response& res) const {
  const std::string id(req.Param("id"));
  // The id comes from the URL, so it is escaped before it is written to standard error.
  std::fprintf(stderr, "id:  %s\n", log::Escaped(id).c_str());
  Result<models::Application> a = AUsecase->GetByID(id);
  a->ApiKey = models::kApiKeyMask;
  rest::Reply(req, res, 200, a);
}

void ApplicationHandler::DeleteAll(http::Request& req, http::Response& res) const {
  if (Error err = AUsecase->DeleteAll()) {
    // A failed delete answers 422 with the error's text.
    rest::JSON(req, res, 422, rest::ResponseError{err.Text()});
    return;
  }
  res.status = 200;
  // A successful delete answers 200 with an empty body.
  res.body.clear();
}

void NewApplicationHandler(http::Server& server, std::shared_ptr<Usecase> usecase) {
  // One handler is shared by all four routes; each route holds a reference to it.
  auto h = std::make_shared<const ApplicationHandler>(ApplicationHandler{std::move(usecase)});
  rest::Route(server, "GET", "/applications", h, &ApplicationHandler::FetchApplications);
  rest::Route(server, "POST", "/applications", h, &ApplicationHandler::Store);
  rest::Route(server, "GET", "/application/:id", h, &ApplicationHandler::GetByID);
  rest::Route(server, "DELETE", "/applications/deleteAll", h, &ApplicationHandler::DeleteAll);
}

}  // namespace vesk::application
