// GET "/enums": the code tables, exactly as the use case renders them.
#pragma once

#include <memory>

#include "enums/usecase/enums_usecase.h"
#include "httpserver/server.h"

namespace vesk::enums {

struct EnumsHandler {
  std::shared_ptr<const Usecase> EUsecase;
  void GetEnums(http::Request& req, http::Response& res) const;
};

void NewEnumsHandler(http::Server& server, std::shared_ptr<const Usecase> usecase);

}  // namespace vesk::enums
