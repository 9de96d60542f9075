// The run-level settings in force, as JSON under the key "s" of the bucket
// "settings" in "settings.db".
#pragma once

#include <memory>

#include "base/error.h"
#include "models/runlevel.h"
#include "store/store.h"

namespace vesk::settings {

class SettingsRepository {
 public:
  // Creates the bucket when missing.
  static Result<std::shared_ptr<SettingsRepository>> New(store::DB& db);

  Error Store(const models::RunLevelSettings& s);
  // ErrNotFound itself when nothing is stored.
  Result<models::RunLevelSettings> Fetch();

 private:
  explicit SettingsRepository(store::DB& db) : db_(db) {}
  store::DB& db_;
};

}  // namespace vesk::settings
