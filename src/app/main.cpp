// The service process: reads the command line, opens the stores, builds every
// repository, use case and handler in a fixed order, starts the workers and
// serves HTTP until it is stopped.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "application/repository/application_repository.h"
#include "application/usecase/pause.h"
#include "app/banner.h"
#include "app/host.h"
#include "app/livelog.h"
#include "app/loghook.h"
#include "app/process.h"
#include "app/routes.h"
#include "app/service_manager.h"
#include "app/signals.h"
#include "base/tasks.h"
#include "config/deployment.h"
#include "config/flags.h"
#include "catalog/members.h"
#include "catalog/usecase/freshness.h"
#include "config/params.h"
#include "console/console_handler.h"
#include "httpserver/server.h"
#include "log/log.h"
#include "middleware/auth.h"
#include "middleware/cors.h"
#include "myBusinessEntity/repository/myBusinessEntity_repository.h"
#include "settings/repository/settings_repository.h"
#include "stockEntry/repository/stockEntry_repository.h"
#include "stockEntry/usecase/kinds.h"
#include "persistence/files.h"
#include "remote/client.h"
#include "vetDocument/repository/vetDocument_repository.h"
#include "vetDocument/usecase/kinds.h"

namespace {

// The log hook is in place before anything can log.
const bool kLogHookInstalled = [] {
  // This runs during static initialisation of this file, before main, so the queue and the hook
  // exist before Serve logs anything.
  vesk::app::InitLogHook();
  return true;
}();

vesk::http::ServerOptions ServerOptionsFor(const vesk::config::Deployment& d) {
  vesk::http::ServerOptions o;
  // Only limits that the deployment sets override the server's defaults. An empty optional leaves
  // the default ServerOptions value in place.
  if (d.max_connections) o.max_connections = *d.max_connections;
  if (d.max_body_bytes_in_flight) o.max_body_bytes_in_flight = *d.max_body_bytes_in_flight;
  return o;
}

// A repository that cannot create its buckets ends the process.
template <class T>
std::shared_ptr<T> Must(vesk::Result<std::shared_ptr<T>> r) {
  // A failed result goes to log::Fatal, which ends the process as the comment above states, so
  // value() is reached only with an ok result.
  if (!r.ok()) vesk::log::Fatal(r.error());
  return std::move(r).value();
}

// The service, however the process is run (app/host.h): start-up, then
// serving until it is stopped; returns the exit status of a refused start.
int Serve(const std::vector<std::string>& args) {
  using namespace vesk;
  // This runs before any store or socket is opened, so the raised descriptor limit and the
  // allocator tuning already apply to them.
  app::PrepareProcess();
  config::Params& settings = config::Settings();

  // A bad deployment environment refuses the start with status 1, before the flags are even read.
  Result<config::Deployment> deployment = config::DeploymentFromEnv();
  if (!deployment.ok()) {
    std::fprintf(stderr, "%s\n", deployment.error().Text().c_str());
    return 1;
  }
  std::string diagnostics;
  // Diagnostics are printed whether or not parsing asks to stop. A value in stop ends Serve with
  // that status before any store is opened.
  std::optional<int> stop = config::ParseFlags(args, settings, diagnostics);
  std::fputs(diagnostics.c_str(), stderr);
  if (stop) return *stop;

  // The stores are opened in the working directory. A failure here exits with status 2, which
  // tells it apart from a deployment error's 1.
  Result<std::shared_ptr<persistence::StoreFiles>> opened = persistence::OpenStoreFiles(".");
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.error().Text().c_str());
    return 2;
  }
  std::shared_ptr<persistence::StoreFiles> files = std::move(opened).value();

  // This must come before any thread is started, the watcher included. Every later thread then
  // inherits the blocked SIGINT and SIGTERM, and only the watcher's sigwait receives them.
  app::BlockStopSignals();
  // The watcher captures files by copy, so it holds its own reference. On a stop it tells the
  // service manager first, then closes the store files before the process exits.
  app::StartSignalWatcher([files] {
    app::NotifyStopping();
    files->Close();
  });

  http::Server server(ServerOptionsFor(*deployment));
  // Observes from the first request and the first remote call on; lives
  // until the process ends.
  auto metrics = std::make_shared<metrics::Metrics>();
  server.Observe(metrics);
  remote::Observe(metrics.get());
  server.Use(middleware::CORS());
  middleware::GoMiddleware auth{config::AdminKey, console::PublicPaths()};
  // The middleware is copied into the lambda, so it outlives this scope. It checks requests
  // against config::AdminKey, except on the paths in console::PublicPaths().
  server.Use([auth](http::Handler next) { return auth.AUTH(std::move(next)); });

  // Repositories, in this order; each creates its buckets.
  store::DB& vesk_db = *files->vesk;
  // Both references point into files, which stays alive through the shared pointer held here and
  // the one held by the watcher.
  store::DB& catalog_db = *files->catalog;
  // Repositories built through New can fail to create their buckets, so they pass through Must.
  // The vet document and stock entry repositories are constructed directly and have no failing
  // step here.
  auto application_repo = Must(application::ApplicationRepository::New(vesk_db));
  auto vetdocument_repo = std::make_shared<vetDocument::VetDocumentRepository>(vesk_db);
  auto mybusinessentity_repo = Must(myBusinessEntity::MyBusinessEntityRepository::New(vesk_db));
  auto stockentry_repo = std::make_shared<stockEntry::StockEntryRepository>(vesk_db);
  auto enterprise_repo = Must(catalog::EnterpriseRepository::New(catalog_db));
  auto businessentity_repo = Must(catalog::BusinessEntityRepository::New(catalog_db));
  auto country_repo = Must(catalog::CountryRepository::New(catalog_db));
  auto unit_repo = Must(catalog::UnitRepository::New(catalog_db));
  auto region_repo = Must(catalog::RegionRepository::New(catalog_db));
  auto purpose_repo = Must(catalog::PurposeRepository::New(catalog_db));
  auto settings_repo = Must(settings::SettingsRepository::New(*files->settings));

  // Use cases.
  auto enums_usecase = std::make_shared<enums::enumsUsecase>();
  // The bounds of every call to the remote service, from the deployment.
  const remote::Limits limits = remote::Limits::Of(*deployment);
  // Every catalog use case gets its own repository and the same limits value.
  auto enterprise_usecase = std::make_shared<catalog::EnterpriseUsecase>(enterprise_repo, limits);
  auto businessentity_usecase = std::make_shared<catalog::BusinessEntityUsecase>(businessentity_repo, limits);
  auto country_usecase = std::make_shared<catalog::CountryUsecase>(country_repo, limits);
  auto unit_usecase = std::make_shared<catalog::UnitUsecase>(unit_repo, limits);
  auto region_usecase = std::make_shared<catalog::RegionUsecase>(region_repo, limits);
  auto purpose_usecase = std::make_shared<catalog::PurposeUsecase>(purpose_repo, limits);
  // The counts are taken through lambdas holding the two repositories, not their use cases. Those
  // use cases are built later, because they depend on the application use case, which in turn
  // needs this one.
  auto mybusinessentity_usecase = std::make_shared<myBusinessEntity::MyBusinessEntityUsecase>(
      mybusinessentity_repo, enterprise_repo,
      myBusinessEntity::Counts{
          .documents = [vetdocument_repo](const std::string& e) { return vetdocument_repo->GetNumberOfVetDocuments(e); },
          .stock_entries = [stockentry_repo](const std::string& e) { return stockentry_repo->GetNumberOfStockEntries(e); }},
      enterprise_usecase, limits);
  // Every kind of application the pipeline queues, by the module that owns it.
  std::vector<std::shared_ptr<const application::Kind>> kinds = vetDocument::Kinds(vetdocument_repo);
  // Stock entry kinds are appended after the vet document kinds, so the pipeline's list holds both
  // modules' kinds in that order.
  for (auto& k : stockEntry::Kinds(stockentry_repo)) kinds.push_back(std::move(k));
  // The API key is read through a callback on every use rather than copied. A later change to
  // config::Settings().ApiKey is therefore seen.
  auto application_usecase = std::make_shared<application::applicationUsecase>(
      application::Parts{.applications = application_repo,
                         .mybusinessentity_usecase = mybusinessentity_usecase,
                         .db = &vesk_db,
                         .kinds = std::move(kinds),
                         .pause = std::make_shared<application::SettingsPause>(),
                         .limits = limits,
                         .observer = metrics,
                        },
      []() -> const std::string& { return config::Settings().ApiKey; });
  // Both of these are built after application_usecase, which each takes as a dependency.
  auto vetdocument_usecase = std::make_shared<vetDocument::vetDocumentUsecase>(vetdocument_repo, application_usecase);
  auto stockentry_usecase = std::make_shared<stockEntry::stockEntryUsecase>(stockentry_repo, application_usecase);
  // The settings use case receives the run level as it stands after the flags were parsed.
  auto settings_usecase = std::make_shared<settings::SettingsUsecase>(settings_repo, settings.RunLevel.S);

  // Defaults are written before the routes are registered, so no request sees the settings store
  // without them.
  settings_usecase->SetDefaultsIfNotExists();
  // The queue may already hold lines logged since static initialisation, up to its 1000-line
  // capacity. Lines beyond that were dropped by the hook.
  auto live_log = app::LogBroadcaster::Start(app::WSLogChan(), {});
  // The server is captured by reference. It lives in Serve's frame, which stays in place while
  // ListenAndServe runs.
  metrics->Read({.files = {{"vesk.db", files->vesk.get()},
                           {"catalog.db", files->catalog.get()},
                           {"settings.db", files->settings.get()}},
                 .applications = application_repo,
                 .catalogs = {enterprise_usecase, businessentity_usecase, country_usecase, unit_usecase,
                              region_usecase, purpose_usecase},
                 .server_load = [&server] { return server.load(); },
                 .live_log_readers = [live_log] { return live_log->readers(); }});

  // Routes. The catalog synchronisations they start run detached until the
  // process ends.
  app::RegisterRoutes(server, {.application = application_usecase,
                               .enterprise = enterprise_usecase,
                               .vet_document = vetdocument_usecase,
                               .stock_entry = stockentry_usecase,
                               .business_entity = businessentity_usecase,
                               .country = country_usecase,
                               .unit = unit_usecase,
                               .region = region_usecase,
                               .purpose = purpose_usecase,
                               .my_business_entity = mybusinessentity_usecase,
                               .enums = enums_usecase,
                               .settings = settings_usecase,
                               .backup = std::make_shared<backup::BackupUsecase>(files),
                               .background = Tasks::New(),
                               .live_log = live_log,
                               .metrics = metrics,
                              });

  // The two workers run until the process ends; they may already work while
  // the own business entity and the catalogs are refreshed below.
  std::thread([application_usecase] { application_usecase->OutgoingApplicationWorker(); }).detach();
  // Each worker holds its own reference to application_usecase, so the use case outlives Serve's
  // locals.
  std::thread([application_usecase] { application_usecase->AcceptedApplicationWorker(); }).detach();

  // A failed check is only logged, and start-up continues.
  if (Error err = mybusinessentity_usecase->CheckActivityLocationList(settings.IssuerID)) log::Error(err.Text());

  // Units and purposes are kept no older than a calendar month.
  catalog::EnsureFresh(*unit_usecase, {.outdated = "units catalog outdated, syncing....",
                                       .fresh = "units catalog is up to date!",
                                       .failed = "cannot get units list"});
  // Purposes are checked after units, and both checks happen before the server listens.
  catalog::EnsureFresh(*purpose_usecase, {.outdated = "purpose catalog outdated, syncing....",
                                          .fresh = "purposes catalog is up to date!",
                                          .failed = "cannot get purposes list"});

  app::PrintBanner();
  // Readiness is reported only once the socket listens, which is after the catalog checks.
  server.OnListening([](uint16_t) { app::NotifyReady(); });
  // ListenAndServe returns only when serving ends. Its message, or a generic one when it is empty,
  // always goes to log::Fatal.
  std::string failure = server.ListenAndServe(settings.Port);
  log::Fatal(failure.empty() ? std::string("http server stopped") : failure);
}

}  // namespace

// Serve is handed to app::Run, whose result becomes the process's exit status.
int main(int argc, char** argv) { return vesk::app::Run(argc, argv, Serve); }
