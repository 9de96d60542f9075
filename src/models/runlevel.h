// The run-time tunables an operator may change while the service runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/blocks.h"
#include "models/catalog.h"

namespace vesk::models {

// Every field is described with the two-argument field, so none has an XML name or a prefixed
// annotation, and all serialise under their field names. The counts and the pause default to zero.
struct RunLevelSettings {
  int32_t CatalogCount = 0;
  int32_t JournalCount = 0;
  int32_t VDCount = 0;
  int32_t WorkerPause = 0;  // seconds
  bool RemoveCompletedApplications = false;
  std::string JournalStartDate;  // year-month-day
  // The journal end is a full VeskTime while its start is a date string; VDStartDate and VDEndDate
  // follow the same split.
  VeskTime JournalEndTime;
  std::string VDStartDate;  // year-month-day
  VeskTime VDEndDate;
  bool SetProcessIncomingDate = false;
  std::string VetInspectionResult;
  bool ExpiryDateAsFirstDate = false;
  // The three lists are optional, so an absent list stays distinct from an empty one.
  std::optional<std::vector<TransportInfo>> Transports;
  std::optional<std::vector<Purpose>> Purposes;
  std::string TransportStorageType;
  // Qualified with models:: because the member's name equals its type's name.
  std::optional<std::vector<models::Discrepancy>> Discrepancy;
};
constexpr auto describe(meta::Tag<RunLevelSettings>) {
  using T = RunLevelSettings;
  return meta::record<T>(
      "RunLevelSettings", meta::field("CatalogCount", &T::CatalogCount), meta::field("JournalCount", &T::JournalCount),
      meta::field("VDCount", &T::VDCount), meta::field("WorkerPause", &T::WorkerPause),
      meta::field("RemoveCompletedApplications", &T::RemoveCompletedApplications),
      meta::field("JournalStartDate", &T::JournalStartDate), meta::field("JournalEndTime", &T::JournalEndTime),
      meta::field("VDStartDate", &T::VDStartDate), meta::field("VDEndDate", &T::VDEndDate),
      meta::field("SetProcessIncomingDate", &T::SetProcessIncomingDate),
      meta::field("VetInspectionResult", &T::VetInspectionResult),
      meta::field("ExpiryDateAsFirstDate", &T::ExpiryDateAsFirstDate), meta::field("Transports", &T::Transports),
      meta::field("Purposes", &T::Purposes), meta::field("TransportStorageType", &T::TransportStorageType),
      meta::field("Discrepancy", &T::Discrepancy));
}

// The run-level settings as served: those in force, and per-enterprise
// settings that nothing fills (always absent).
struct RunLevel {
  RunLevelSettings S;
  std::optional<std::map<std::string, RunLevelSettings>> Enterprise;
};
constexpr auto describe(meta::Tag<RunLevel>) {
  using T = RunLevel;
  // Both fields are untagged, so S and Enterprise serialise under those names.
  return meta::record<T>("RunLevel", meta::field("S", &T::S), meta::field("Enterprise", &T::Enterprise));
}

}  // namespace vesk::models
