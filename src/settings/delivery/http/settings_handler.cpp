/*
 * Serves the run-level settings over HTTP by handing each request to the shared usecase and
 * answering with status 200 when it succeeds. Fetch wraps the settings in force in a RunLevel,
 * Update binds the body to RunLevelSettings and answers "ok" once the usecase accepts it, and
 * SetDefaults resets them. NewSettingsHandler builds one const handler and routes all three
 * methods of "/settings" to it.
 */
#include "settings/delivery/http/settings_handler.h"

#include "log/log.h"
#include "rest/bind.h"
#include "rest/respond.h"
#include "rest/route.h"

namespace vesk::settings {

void SettingsHandler::Fetch(http::Request& req, http::Response& res) const {
  log::Trace("Settings fetch handler");
  models::RunLevel runlevel;
  // The usecase returns the settings by value, so this reply is a copy taken at this moment.
  runlevel.S = SUsecase->Fetch();
  rest::JSON(req, res, 200, runlevel);
}

void SettingsHandler::Update(http::Request& req, http::Response& res) const {
  rest::BindAndReply<models::RunLevelSettings>(req, res, 200, [&](const models::RunLevelSettings& s) {
    return ResultOf(SUsecase->Update(s), std::string("ok"));
  });
}

void SettingsHandler::SetDefaults(http::Request& req, http::Response& res) const {
  // SetDefaults returns nothing and ignores a failed store, so this route always answers 200.
  SUsecase->SetDefaults();
  rest::JSON(req, res, 200, std::string("runlevel settings are set to default"));
}

void NewSettingsHandler(http::Server& server, std::shared_ptr<Usecase> usecase) {
  // One const handler is shared by all three routes; requests reach shared state only through the
  // usecase.
  auto h = std::make_shared<const SettingsHandler>(SettingsHandler{std::move(usecase)});
  rest::Route(server, "GET", "/settings", h, &SettingsHandler::Fetch);
  rest::Route(server, "POST", "/settings", h, &SettingsHandler::Update);
  rest::Route(server, "DELETE", "/settings", h, &SettingsHandler::SetDefaults);
}

}  // namespace vesk::settings
