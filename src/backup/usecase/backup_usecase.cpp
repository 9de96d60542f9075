/*
 * Finds the store file by name, answering ErrNotFound when none matches, and starts a backup of
 * it, turning a failed store status into an Error.
 */
#include "backup/usecase/backup_usecase.h"

#include "models/errors.h"
#include "persistence/transactions.h"

namespace vesk::backup {

Result<std::unique_ptr<store::Backup>> BackupUsecase::Begin(std::string_view file) const {
  store::DB* db = files_->Find(file);
  if (db == nullptr) return models::ErrNotFound();
  std::unique_ptr<store::Backup> backup;
  if (store::Status s = store::Backup::Begin(*db, &backup); !s.ok()) return persistence::StatusError(s);
  return backup;
}

}  // namespace vesk::backup
