/*
 * Computes a record's versions without storing them. Version numbers, creation time and first
 * update are hashed from the seed, catalog and index. A planned change adds a second version at a
 * fixed time slot, and control edits held in the dataset add the rest. ChangesList lists the
 * planned changes since a date, then the edits made since then, each as the replaced and the new
 * version.
 */
#include "sandbox/history.h"

#include <algorithm>

#include "sandbox/demo.h"
#include "sandbox/ids.h"

namespace vesk::sandbox {
namespace {

// Salts of the choices drawn per record (see Hash).
enum HistoryDraw : uint64_t { kCreated = 1, kFirstUpdate, kFirstVersion };

constexpr int64_t kSecondsPerDay = 86400;
constexpr uint32_t kLowestFirstVersion = 2;  // so that every version has a previous one
constexpr uint64_t kFirstVersionSpread = 3;

bool FirstVersionActive(Catalog c, uint64_t index) {
  // Only the inactive demo enterprise starts inactive.
  return !(c == Catalog::kEnterprises && index == kInactiveDemoEnterprise);
}

}  // namespace

models::VeskTime ServiceTime(int64_t unix_seconds) { return models::VeskTime::FromUnix(unix_seconds, 0, kZoneOffset); }

PlannedChanges PlannedChanges::Of(const Dataset& d, Catalog c) {
  // A per-catalog phase from the seed picks which indexes carry planned changes.
  const uint64_t phase = Hash(d.seed, Slot(c)) % kChangeStride;
  const uint64_t size = d.size(c);
  // Counts phase, phase + stride and so on below size: size 25 and phase 3 give (25 - 1 - 3) / 10
  // + 1 = 3, that is 3, 13 and 23.
  return PlannedChanges{phase, size > phase ? (size - 1 - phase) / kChangeStride + 1 : 0};
}

uint64_t PlannedChanges::FirstSince(const models::VeskTime& since) const {
  // Planned changes fall on whole seconds: one at or after `since` is one at
  // or after its next whole second.
  const int64_t at = since.Unix() + (since.Nanosecond() > 0 ? 1 : 0);
  if (at <= kChangesStart) return 0;
  // Rounds up, giving the first j with Time(j) >= at: at = kChangesStart + 32 gives 2. Capped at
  // count, which means none are left.
  const uint64_t n = static_cast<uint64_t>((at - kChangesStart + kChangeSpacing - 1) / kChangeSpacing);
  return std::min(n, count);
}

History::History(const Dataset& d, Catalog c, uint64_t index)
    : d_(d), c_(c), index_(index), edits_(d.of(c).EditsOf(index)) {
  const PlannedChanges planned = PlannedChanges::Of(d, c);
  planned_ = planned.Has(index);
  number_ = PlannedChanges::Number(index);
  base_ = planned_ ? 2 : 1;
}

models::VeskTime History::Created() const {
  // Creations end 30 days before kChangesStart, so the first update below has room before the
  // planned changes.
  const uint64_t span = static_cast<uint64_t>(kChangesStart - kCreationsStart - 30 * kSecondsPerDay);
  return ServiceTime(kCreationsStart + static_cast<int64_t>(Hash(d_.seed, Slot(c_), index_, kCreated) % span));
}

int64_t History::Appeared(int step) const {
  if (step == 0) {
    const int64_t created = Created().Unix();
    // The first update falls at or after creation and before kChangesStart.
    return created + static_cast<int64_t>(Hash(d_.seed, Slot(c_), index_, kFirstUpdate) %
                                          static_cast<uint64_t>(kChangesStart - created));
  }
  // Step 1 of a record with a planned change is that change.
  if (step < base_) return PlannedChanges::Time(number_);
  // Later steps are control edits, counted after the base_ versions before them.
  return (*edits_)[static_cast<std::size_t>(step - base_)].time.Unix();
}

Version History::At(int step) const {
  Version v;
  v.step = step;
  // The oldest version's number is 2 to 4, and each step adds one.
  v.number = kLowestFirstVersion +
             static_cast<uint32_t>(Hash(d_.seed, Slot(c_), index_, kFirstVersion) % kFirstVersionSpread) +
             static_cast<uint32_t>(step);
  v.last = step == size() - 1;
  v.planned = planned_ && step >= 1;
  v.edits = std::max(0, step - base_ + 1);
  // Inactive when the planned change is a deletion or any edit applied so far is one; later
  // versions stay inactive.
  v.active = FirstVersionActive(c_, index_) && !(v.planned && PlannedChanges::IsDeletion(number_));
  for (int e = 0; e < v.edits; ++e) v.active = v.active && !(*edits_)[static_cast<std::size_t>(e)].deletion;
  v.update = ServiceTime(Appeared(v.last ? step : step + 1));
  return v;
}

ChangesList::ChangesList(const Dataset& d, Catalog c, const models::VeskTime& since)
    : planned_(PlannedChanges::Of(d, c)), first_(planned_.FirstSince(since)) {
  const CatalogState& state = d.of(c);
  for (const EditRef& e : state.order) {
    const Edit& edit = state.edits.at(e.index)[e.nth];
    // Edits older than since are skipped; each kept edit's step comes after the record's base
    // versions.
    if (edit.time.Before(since)) continue;
    const int base = planned_.Has(e.index) ? 2 : 1;
    edits_.push_back(Entry{e.index, base + static_cast<int>(e.nth)});
  }
}

ChangesList::Entry ChangesList::At(uint64_t position) const {
  const uint64_t planned_entries = 2 * (planned_.count - first_);
  const int older = position % 2 == 0 ? 1 : 0;  // the first of each pair is the replaced version
  if (position < planned_entries) {
    // Pair k holds steps 0 and 1 of planned change first_ + k.
    return Entry{planned_.IndexOf(first_ + position / 2), 1 - older};
  }
  const Entry& made = edits_[static_cast<std::size_t>((position - planned_entries) / 2)];
  // Edit pairs: the version before the edit, then the one it made.
  return Entry{made.index, made.step - older};
}

}  // namespace vesk::sandbox
