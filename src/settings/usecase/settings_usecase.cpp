/*
 * Checks run-level settings and keeps the settings in force in step with the repository.
 * SetDefaultsIfNotExists runs at start: it loads the stored settings into the shared snapshot, or
 * falls back to SetDefaults, which builds defaults from the current time, puts them in force and
 * stores them. Update validates first, stores second and puts in force last, so a rejected or
 * unstored update leaves both as they were. Store writes without validating and without changing
 * what is in force.
 */
#include "settings/usecase/settings_usecase.h"

#include <cstdio>

#include "json/json.h"
#include "log/log.h"

namespace vesk::settings {
namespace {

std::string YearMonthDay(const models::VeskTime& t) {
  models::VeskTime::Civil c = t.Parts();
  char buf[32];
  // Zero-padded, so year 2024, month 6, day 1 gives "2024-06-01", the exact shape ParseDate
  // accepts.
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(c.year), c.month, c.day);
  return buf;
}

// A date written year-month-day with exactly four, two and two digits, as
// midnight at offset zero.
Result<models::VeskTime> ParseDate(const std::string& s) {
  auto digits = [&](size_t from, size_t n) {
    for (size_t i = from; i < from + n; ++i) {
      if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    }
    return true;
  };
  // Only the shape is checked here: "2024-6-01" fails on its length of 9, while "2024-13-01"
  // passes and is left to ParseRFC3339.
  if (s.size() != 10 || !digits(0, 4) || s[4] != '-' || !digits(5, 2) || s[7] != '-' || !digits(8, 2)) {
    return Error::New("not a year-month-day date");
  }
  // "2024-06-01" becomes "2024-06-01T00:00:00Z"; a month or day out of range fails there.
  return models::VeskTime::ParseRFC3339(s + "T00:00:00Z");
}

Error CheckStartDate(const std::string& date, const std::string& name) {
  Result<models::VeskTime> t = ParseDate(date);
  if (!t.ok()) return Error::New("cannot parse " + name);
  // Rejects years before 2010 and any date later than now; today's date passes once midnight UTC
  // has gone by.
  if (t->Parts().year < 2010 || t->After(models::VeskTime::Now())) return Error::New("wrong " + name);
  return Error();
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

std::string AsJSON(const models::RunLevelSettings& s) {
  Result<std::string> j = json::Marshal(s);
  // On a marshal failure the error text is returned instead, so a trace line always has something.
  return j.ok() ? j.value() : j.error().Text();
}

}  // namespace

models::RunLevelSettings DefaultSettings(const models::VeskTime& now) {
  models::RunLevelSettings s;
  s.CatalogCount = 300;
  s.JournalCount = 300;
  s.VDCount = 300;
  s.WorkerPause = 60;
  s.RemoveCompletedApplications = true;
  // With now at 2024-06-15 both start dates become "2024-05-15", which passes Validate's date
  // check for any `now` from 2010 on.
  const std::string month_back = YearMonthDay(now.AddDate(0, -1, 0));
  s.JournalStartDate = month_back;
  s.VDStartDate = month_back;
  s.VetInspectionResult = "UNSUPERVISED";
  models::TransportInfo truck;
  truck.TransportType = "1";
  truck.TransportNumber.VehicleNumber = "555";
  s.Transports = std::vector<models::TransportInfo>{truck};
  s.Discrepancy = std::vector<models::Discrepancy>{
      {"несоответсвие остатков", "по результатам интвентаризации"},
      {"реализация в розницу", "выбытие из оборота"},
  };
  return s;
}

void SettingsUsecase::SetDefaultsIfNotExists() {
  Result<models::RunLevelSettings> stored = repo_->Fetch();
  // Any fetch failure, not only an empty store, brings in the defaults, and those are then stored
  // over whatever could not be read.
  if (!stored.ok()) {
    log::Info("No settings DB found: set to defaults");
    SetDefaults();
    return;
  }
  in_force_.Set(std::move(stored).value());
  log::Info("Settings fetched from DB");
}

void SettingsUsecase::SetDefaults() {
  models::RunLevelSettings s = DefaultSettings(models::VeskTime::Now());
  log::Trace(AsJSON(s));
  // Put in force before storing and the store's error is dropped, so the defaults are in force
  // even when they were not written.
  in_force_.Set(s);
  (void)repo_->Store(s);
}

// Copies out of the snapshot; later changes to the snapshot do not reach the returned value.
models::RunLevelSettings SettingsUsecase::Fetch() const { return *in_force_.Get(); }

Error SettingsUsecase::Validate(const models::RunLevelSettings& s) const {
  log::Trace("validate settings:", AsJSON(s));
  // Every range is inclusive: CatalogCount 1 and 1000 pass, 0 and 1001 fail.
  if (!InRange(s.CatalogCount, 1, 1000)) return Error::New("CatalogCount should be in range 1-1000");
  if (!InRange(s.VDCount, 1, 1000) || !InRange(s.JournalCount, 1, 1000)) {
    return Error::New("VDcount should be in range 1-1000");
  }
  // The message names 1-1000; the accepted range is 15-900.
  if (!InRange(s.WorkerPause, 15, 900)) return Error::New("worker pause should be in range 1-1000");
  // The VD date is checked before the journal date, so when both are wrong only VDStartDate is
  // named.
  if (Error e = CheckStartDate(s.VDStartDate, "VDStartDate")) return e;
  if (Error e = CheckStartDate(s.JournalStartDate, "JournalStartDate")) return e;
  const std::string& r = s.VetInspectionResult;
  // Exactly these three values are accepted, and they are case-sensitive.
  if (r != "UNSUPERVISED" && r != "CORRESPONDS" && r != "MISMATCH") return Error::New("wrong VetInspectionResult");
  return Error();
}

Error SettingsUsecase::Update(const models::RunLevelSettings& s) {
  if (Error e = Validate(s)) return e;
  // Stored before being put in force, so a failed store leaves the settings in force unchanged.
  if (Error e = repo_->Store(s)) return Error::Wrap("usecase Update error: \n\t", e);
  in_force_.Set(s);
  return Error();
}

Error SettingsUsecase::Store(const models::RunLevelSettings& s) {
  return Error::Wrap("usecase Store error: \n\t", repo_->Store(s));
}

}  // namespace vesk::settings
