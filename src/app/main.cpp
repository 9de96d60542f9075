// The service process: reads the command line, opens the stores, builds every
// repository, use case and handler in a fixed order, starts the workers and
// serves HTTP until it is stopped.
#include <cstdio>
#include <string>
#include <vector>

#include "app/banner.h"
#include "app/loghook.h"
#include "app/signals.h"
#include "config/deployment.h"
#include "config/flags.h"
#include "config/params.h"
#include "enums/delivery/http/enums_handler.h"
#include "httpserver/server.h"
#include "log/log.h"
#include "middleware/auth.h"
#include "middleware/cors.h"

namespace {

// The log hook is in place before anything can log.
const bool kLogHookInstalled = [] {
  vesk::app::InitLogHook();
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  using namespace vesk;
  config::Params& settings = config::Settings();

  if (Result<config::Deployment> d = config::DeploymentFromEnv(); !d.ok()) {
    std::fprintf(stderr, "%s\n", d.error().Text().c_str());
    return 1;
  }
  std::string diagnostics;
  std::optional<int> stop = config::ParseFlags(std::vector<std::string>(argv + 1, argv + argc), settings, diagnostics);
  std::fputs(diagnostics.c_str(), stderr);
  if (stop) return *stop;

  app::BlockStopSignals();
  app::StartSignalWatcher([] {});

  http::Server server;
  server.Use(middleware::CORS());
  middleware::GoMiddleware auth{[]() -> const std::string& { return config::Settings().AdminKey; }};
  server.Use([auth](http::Handler next) { return auth.AUTH(std::move(next)); });

  enums::NewEnumsHandler(server, std::make_shared<enums::enumsUsecase>());

  app::PrintBanner();
  std::string failure = server.ListenAndServe(settings.Port);
  log::Fatal(failure.empty() ? std::string("http server stopped") : failure);
}
