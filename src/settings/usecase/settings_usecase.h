// The run-level settings: defaults, checks, and putting them in force.
#pragma once

#include <memory>

#include "base/error.h"
#include "config/params.h"
#include "models/runlevel.h"
#include "settings/repository/settings_repository.h"

namespace vesk::settings {

class Usecase {
 public:
  virtual ~Usecase() = default;
  virtual void SetDefaultsIfNotExists() = 0;
  virtual void SetDefaults() = 0;
  virtual models::RunLevelSettings Fetch() const = 0;
  virtual Error Validate(const models::RunLevelSettings& s) const = 0;
  virtual Error Update(const models::RunLevelSettings& s) = 0;
  virtual Error Store(const models::RunLevelSettings& s) = 0;
};

// The defaults, with both start dates one calendar month before `now`.
models::RunLevelSettings DefaultSettings(const models::VeskTime& now);

class SettingsUsecase : public Usecase {
 public:
  // `in_force` is where the settings in force live (Settings().RunLevel.S).
  SettingsUsecase(std::shared_ptr<SettingsRepository> repo, config::Snapshot<models::RunLevelSettings>& in_force)
      : repo_(std::move(repo)), in_force_(in_force) {}

  // Puts the stored settings in force, or the defaults (stored) when none
  // can be read.
  void SetDefaultsIfNotExists() override;
  // Puts the defaults in force, then stores them; a failed store is ignored.
  void SetDefaults() override;
  models::RunLevelSettings Fetch() const override;
  // The first failed check, as a plain error.
  Error Validate(const models::RunLevelSettings& s) const override;
  // Validates, stores, then puts in force; nothing changes on a failure.
  Error Update(const models::RunLevelSettings& s) override;
  Error Store(const models::RunLevelSettings& s) override;

 private:
  std::shared_ptr<SettingsRepository> repo_;
  config::Snapshot<models::RunLevelSettings>& in_force_;
};

}  // namespace vesk::settings
