// The application queue over REST.
#pragma once

#include <memory>

#include "application/usecase/application_usecase.h"
#include "httpserver/server.h"

namespace vesk::application {

// Holds the usecase and answers the application routes with it; its methods are const and share no
// state besides AUsecase.
struct ApplicationHandler {
  std::shared_ptr<Usecase> AUsecase;

  void FetchApplications(http::Request& req, http::Response& res) const;
  void Store(http::Request& req, http::Response& res) const;
  void GetByID(http::Request& req, http::Response& res) const;
  void DeleteAll(http::Request& req, http::Response& res) const;
};

// Adds the four application routes to `server`, all served by one handler built around `usecase`.
void NewApplicationHandler(http::Server& server, std::shared_ptr<Usecase> usecase);

}  // namespace vesk::application
