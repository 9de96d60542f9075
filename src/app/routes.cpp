/*
 * Puts every handler onto the server in a fixed order, each with the use case that start-up built.
 * The catalog handlers also receive the shared background Tasks for their synchronisations. The
 * live log is served on /ws, where a client must present the admin key within ten seconds or be
 * closed.
 */
#include "app/routes.h"

#include "application/delivery/http/application_handler.h"
#include "backup/delivery/http/backup_handler.h"
#include "config/params.h"
#include "console/console_handler.h"
#include "enums/delivery/http/enums_handler.h"
#include "myBusinessEntity/delivery/http/myBusinessEntity_handler.h"
#include "settings/delivery/http/settings_handler.h"
#include "stockEntry/delivery/http/stockEntry_handler.h"
#include "vetDocument/delivery/http/vetDocument_handler.h"

namespace vesk::app {
namespace {

// A live log client that has not sent the key by then is closed.
constexpr std::chrono::seconds kLiveLogKeyWithin{10};

}  // namespace

void RegisterRoutes(http::Server& server, const Usecases& u) {
  application::NewApplicationHandler(server, u.application);
  // All five catalog handlers share u.background, so their synchronisations run on the same Tasks.
  catalog::NewEnterpriseHandler(server, u.enterprise, u.background);
  vetDocument::NewVetDocumentHandler(server, u.vet_document);
  stockEntry::NewStockEntryHandler(server, u.stock_entry);
  catalog::NewBusinessEntityHandler(server, u.business_entity, u.background);
  catalog::NewCountryHandler(server, u.country, u.background);
  catalog::NewUnitHandler(server, u.unit, u.background);
  catalog::NewRegionHandler(server, u.region, u.background);
  catalog::NewPurposeHandler(server, u.purpose, u.background);
  myBusinessEntity::NewMyBusinessEntityHandler(server, u.my_business_entity);
  enums::NewEnumsHandler(server, u.enums);
  settings::NewSettingsHandler(server, u.settings);
  backup::NewBackupHandler(server, u.backup);
  // The console handler takes no use case.
  console::NewConsoleHandler(server);
  metrics::NewMetricsHandler(server, u.metrics);
  // The live log route is registered last, after every HTTP route.
  server.HandleWebSocket("/ws", LiveLogRoute(u.live_log, config::AdminKey, kLiveLogKeyWithin));
}

}  // namespace vesk::app
