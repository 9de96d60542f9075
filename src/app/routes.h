// Every route of the service, registered in the fixed order. Start-up hands
// over the use cases it built; the test of the interface description hands
// over none, since registering a route never calls its use case.
#pragma once

#include <memory>

#include "app/livelog.h"
#include "application/usecase/application_usecase.h"
#include "backup/usecase/backup_usecase.h"
#include "base/tasks.h"
#include "catalog/members.h"
#include "enums/usecase/enums_usecase.h"
#include "httpserver/server.h"
#include "metrics/metrics.h"
#include "myBusinessEntity/usecase/myBusinessEntity_usecase.h"
#include "settings/usecase/settings_usecase.h"
#include "stockEntry/usecase/stockEntry_usecase.h"
#include "vetDocument/usecase/vetDocument_usecase.h"

namespace vesk::app {

struct Usecases {
  std::shared_ptr<application::Usecase> application;
  std::shared_ptr<catalog::EnterpriseUsecase> enterprise;
  std::shared_ptr<vetDocument::Usecase> vet_document;
  std::shared_ptr<stockEntry::Usecase> stock_entry;
  std::shared_ptr<catalog::BusinessEntityUsecase> business_entity;
  std::shared_ptr<catalog::CountryUsecase> country;
  std::shared_ptr<catalog::UnitUsecase> unit;
  std::shared_ptr<catalog::RegionUsecase> region;
  std::shared_ptr<catalog::PurposeUsecase> purpose;
  std::shared_ptr<myBusinessEntity::MyBusinessEntityUsecase> my_business_entity;
  std::shared_ptr<const enums::Usecase> enums;
  std::shared_ptr<settings::Usecase> settings;
  std::shared_ptr<const backup::Usecase> backup;
  std::shared_ptr<Tasks> background;  // where the catalog synchronisations run
  std::shared_ptr<LogBroadcaster> live_log;
  std::shared_ptr<metrics::Metrics> metrics;
};

void RegisterRoutes(http::Server& server, const Usecases& u);

}  // namespace vesk::app
