// The own business entity over REST: its enterprises with their counts, the
// remote activity-location list, and the operator's release of a lock.
#pragma once

#include <memory>

#include "httpserver/server.h"
#include "myBusinessEntity/usecase/myBusinessEntity_usecase.h"

namespace vesk::myBusinessEntity {

struct MyBusinessEntityHandler {
  std::shared_ptr<MyBusinessEntityUsecase> MyBeUsecase;

  void FetchEnterprises(http::Request& req, http::Response& res) const;
  void GetActivityLocationList(http::Request& req, http::Response& res) const;
  void UnlockEnterprise(http::Request& req, http::Response& res) const;
};

void NewMyBusinessEntityHandler(http::Server& server, std::shared_ptr<MyBusinessEntityUsecase> usecase);

}  // namespace vesk::myBusinessEntity
