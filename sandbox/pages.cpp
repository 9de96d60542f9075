/*
 * Plans a list page: PlanPage limits the records to those left after the offset and to the
 * shaping's limits, then takes the written attributes from the true figures unless the shaping
 * sets them.
 */
#include "sandbox/pages.h"

#include <algorithm>
#include <limits>

namespace vesk::sandbox {
namespace {

int64_t Signed(uint64_t n) { return static_cast<int64_t>(std::min<uint64_t>(n, std::numeric_limits<int64_t>::max())); }

}  // namespace

TimeForm TimesOf(const Shaping& s) { return TimeFormByName(s.time_form).value_or(TimeForm::kService); }

PagePlan PlanPage(uint64_t total, uint64_t offset, uint64_t count, const Shaping& s, int64_t extra_count) {
  // With total 10 and count 5, offset 8 leaves 2 records and offset 12 leaves 0, since the
  // subtraction is guarded.
  const uint64_t left = offset < total ? total - offset : 0;
  uint64_t records = std::min(left, s.records.value_or(count));
  if (s.cap) records = std::min(records, *s.cap);
  PagePlan p;
  p.first = offset;
  p.records = records;
  p.total = s.total.value_or(Signed(total));
  p.count = s.count.value_or(Signed(records) + extra_count);
  p.offset = s.offset.value_or(Signed(offset));
  return p;
}

}  // namespace vesk::sandbox
