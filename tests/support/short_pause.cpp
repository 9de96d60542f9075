/*
 * Opens the store file at the given path, builds a settings repository over it and stores the
 * default run-level settings with only the worker pause and VDCount changed; the first failure
 * among open, repository and store is returned as the error.
 */
#include "support/short_pause.h"

#include <memory>

#include "models/veskTime.h"
#include "settings/repository/settings_repository.h"
#include "settings/usecase/settings_usecase.h"
#include "store/store.h"

namespace vesk::testing {

Error StoreShortPause(const std::string& path) {
  std::unique_ptr<store::DB> db;
  if (auto opened = store::DB::Open(path, store::Options{}, &db); !opened.ok()) {
    return Error::New("open " + path + ": " + opened.ToString());
  }
  Result<std::shared_ptr<settings::SettingsRepository>> repository = settings::SettingsRepository::New(*db);
  if (!repository.ok()) return repository.error();
  models::RunLevelSettings s = settings::DefaultSettings(models::VeskTime::Now());
  s.WorkerPause = kShortWorkerPause;
  s.VDCount = 100;
  return (*repository)->Store(s);
}

}  // namespace vesk::testing
