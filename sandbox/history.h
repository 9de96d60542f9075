// The versions of one record. Every record starts with one version; some
// carry a planned change, fixed by the seed, that adds a newer version (or
// deletes the record) at a time inside the planned-changes window; every
// edit made through the control interface adds one more version after
// those. Only the newest version is the record's current one ("last"); the
// older ones show up only in changes lists.
//
// The planned changes of a catalog are numbered j = 0, 1, ... in record
// order (every kChangeStride-th record) and happen kChangeSpacing seconds
// apart from kChangesStart on, so the changes since any date are a suffix
// of that numbering, found without a scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/veskTime.h"
#include "sandbox/dataset.h"

namespace vesk::sandbox {

inline constexpr uint64_t kChangeStride = 10;   // one record in ten has a planned change
inline constexpr uint64_t kDeletionEvery = 4;   // every fourth planned change is a deletion
inline constexpr int64_t kChangeSpacing = 31;   // seconds between two planned changes
inline constexpr int32_t kZoneOffset = 3 * 3600;  // the service's times are given at +03:00
// 2024-06-01T00:00:00+03:00: the first planned change. Every record's first
// version is older.
inline constexpr int64_t kChangesStart = 1717189200;
// 2015-01-01T00:00:00+03:00: records are created from then on.
inline constexpr int64_t kCreationsStart = 1420059600;

models::VeskTime ServiceTime(int64_t unix_seconds);

// The planned changes of one catalog.
struct PlannedChanges {
  uint64_t phase;  // the records with index % kChangeStride == phase change
  uint64_t count;  // how many of them the catalog holds

  static PlannedChanges Of(const Dataset& d, Catalog c);
  bool Has(uint64_t index) const { return index % kChangeStride == phase; }
  static uint64_t Number(uint64_t index) { return index / kChangeStride; }
  uint64_t IndexOf(uint64_t number) const { return number * kChangeStride + phase; }
  static bool IsDeletion(uint64_t number) { return number % kDeletionEvery == kDeletionEvery - 1; }
  static int64_t Time(uint64_t number) { return kChangesStart + static_cast<int64_t>(number) * kChangeSpacing; }
  // The first change at or after `since`.
  uint64_t FirstSince(const models::VeskTime& since) const;
};

// One version of a record.
struct Version {
  int step = 0;          // 0 for the oldest
  uint32_t number = 0;   // the version number its UUID encodes
  models::VeskTime update;  // when it appeared, or for an older version when it was replaced
  bool active = true;
  bool last = true;
  bool planned = false;  // the planned change is applied
  int edits = 0;         // how many control edits are applied
};

class History {
 public:
  History(const Dataset& d, Catalog c, uint64_t index);

  int size() const { return base_ + static_cast<int>(edits_ ? edits_->size() : 0); }
  Version At(int step) const;
  Version Current() const { return At(size() - 1); }
  models::VeskTime Created() const;
  // The control edits, oldest first; null when there are none.
  const std::vector<Edit>* edits() const { return edits_; }

 private:
  int64_t Appeared(int step) const;  // unix seconds

  const Dataset& d_;
  Catalog c_;
  uint64_t index_;
  bool planned_;
  uint64_t number_;  // of the planned change
  int base_;         // versions before the control edits: 1, or 2 with a planned change
  const std::vector<Edit>* edits_;
};

// The entries of a changes list since a date: first both versions of every
// planned change since then (older, then newer), then, for every control
// edit made since then in the order made, the version it replaced and the
// one it made.
class ChangesList {
 public:
  struct Entry {
    uint64_t index;
    int step;
  };

  ChangesList(const Dataset& d, Catalog c, const models::VeskTime& since);
  uint64_t size() const { return 2 * (planned_.count - first_) + 2 * edits_.size(); }
  Entry At(uint64_t position) const;

 private:
  PlannedChanges planned_;
  uint64_t first_;  // number of the first planned change listed
  std::vector<Entry> edits_;  // the version each listed edit made
};

}  // namespace vesk::sandbox
