// The calendar-month rule of the start-up freshness check.
#include "catalog/usecase/freshness.h"

#include <gtest/gtest.h>

namespace vesk::catalog {
namespace {

using models::VeskTime;

TEST(Freshness, ACatalogIsOutdatedOnceOneCalendarMonthHasPassed) {
  constexpr int32_t kZone = 3 * 3600;
  const VeskTime now = VeskTime::Date(2026, 5, 20, 10, 0, 0, 0, kZone);
  struct Case {
    VeskTime synced, now;
    bool outdated;
  } cases[] = {
      {VeskTime::Date(2026, 4, 20, 10, 0, 1, 0, kZone), now, false},  // a second short of a month
      {VeskTime::Date(2026, 4, 20, 9, 59, 59, 0, kZone), now, true},  // a second more
      {VeskTime::Date(2026, 5, 1, 0, 0, 0, 0, kZone), now, false},
      // 31 January plus a month is 3 March, or 2 March in a leap year.
      {VeskTime::Date(2025, 1, 31, 12, 0, 0, 0, kZone), VeskTime::Date(2025, 3, 3, 11, 59, 59, 0, kZone), false},
      {VeskTime::Date(2025, 1, 31, 12, 0, 0, 0, kZone), VeskTime::Date(2025, 3, 3, 12, 0, 1, 0, kZone), true},
      {VeskTime::Date(2024, 1, 31, 12, 0, 0, 0, kZone), VeskTime::Date(2024, 3, 2, 12, 0, 1, 0, kZone), true},
      {VeskTime::Date(2024, 1, 31, 12, 0, 0, 0, kZone), VeskTime::Date(2024, 3, 2, 11, 59, 59, 0, kZone), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outdated(c.synced, c.now), c.outdated) << c.synced.String() << " at " << c.now.String();
  }
}

}  // namespace
}  // namespace vesk::catalog
