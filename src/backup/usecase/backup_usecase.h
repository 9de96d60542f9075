// Copies of the store files taken while the service goes on working: each
// holds the state of its file as committed when the copy began.
#pragma once

#include <memory>
#include <string_view>

#include "base/error.h"
#include "persistence/files.h"
#include "store/backup.h"

namespace vesk::backup {

class Usecase {
 public:
  virtual ~Usecase() = default;
  // Begins the copy of the store file of that name (persistence::kStoreFileNames);
  // ErrNotFound for any other name.
  virtual Result<std::unique_ptr<store::Backup>> Begin(std::string_view file) const = 0;
};

class BackupUsecase : public Usecase {
 public:
  explicit BackupUsecase(std::shared_ptr<const persistence::StoreFiles> files) : files_(std::move(files)) {}
  Result<std::unique_ptr<store::Backup>> Begin(std::string_view file) const override;

 private:
  std::shared_ptr<const persistence::StoreFiles> files_;
};

}  // namespace vesk::backup
