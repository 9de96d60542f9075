// GET, POST and DELETE "/settings".
#pragma once

#include <memory>

#include "httpserver/server.h"
#include "settings/usecase/settings_usecase.h"

namespace vesk::settings {

// Keeps no state of its own; SUsecase must be set before any route is served.
struct SettingsHandler {
  std::shared_ptr<Usecase> SUsecase;

  void Fetch(http::Request& req, http::Response& res) const;
  void Update(http::Request& req, http::Response& res) const;
  void SetDefaults(http::Request& req, http::Response& res) const;
};

// Routes GET, POST and DELETE to Fetch, Update and SetDefaults.
void NewSettingsHandler(http::Server& server, std::shared_ptr<Usecase> usecase);

}  // namespace vesk::settings
