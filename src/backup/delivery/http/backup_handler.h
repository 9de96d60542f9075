// GET "/backup/<file>" for each store file: a consistent copy of it, streamed
// while the service goes on working.
#pragma once

#include <memory>
#include <string>

#include "backup/usecase/backup_usecase.h"
#include "httpserver/server.h"

namespace vesk::backup {

struct BackupHandler {
  std::shared_ptr<const Usecase> BUsecase;
  // The copy of `file` as an attachment of that name.
  void GetBackup(const std::string& file, http::Request& req, http::Response& res) const;
};

void NewBackupHandler(http::Server& server, std::shared_ptr<const Usecase> usecase);

}  // namespace vesk::backup
