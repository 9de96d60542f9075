// The step rule of listings paged by the records received, on its own: where
// the next page is asked from, when a listing is complete, and which empty
// page is a stall rather than an empty list.
#include "catalog/paging.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::catalog {
namespace {

struct Page {
  int64_t received, total;
};

TEST(RecordPaging, FollowsThePagesAPeerSends) {
  constexpr int64_t kBig = 3'000'000'000;  // beyond 32 bits: sums stay exact
  struct Case {
    std::string name;
    std::vector<Page> pages;
    std::vector<int64_t> offsets;  // asked for, one per page
    std::string error;             // of the last page; empty when the listing ends well
  } cases[] = {
      {"one full page", {{3, 3}}, {0}, ""},
      {"pages capped below the size asked for", {{40, 100}, {40, 100}, {20, 100}}, {0, 40, 80}, ""},
      {"an empty first answer with no total", {{0, 0}}, {0}, ""},
      {"an empty first answer with a negative total", {{0, -5}}, {0}, ""},
      {"records beyond a total of 0 count", {{2, 0}}, {0}, ""},
      {"an empty first answer that promises records", {{0, 10}}, {0}, "no record at offset 0 of total 10"},
      {"an empty later page", {{100, 250}, {0, 250}}, {0, 100}, "no record at offset 100 of total 250"},
      {"an empty later page whose total shrank to 0", {{100, 250}, {0, 0}}, {0, 100},
       "no record at offset 100 of total 0"},
      {"a total beyond 32 bits", {{2'000'000'000, kBig}, {1'000'000'000, kBig}}, {0, 2'000'000'000}, ""},
  };
  for (const Case& c : cases) {
    RecordPaging paging;
    std::vector<int64_t> offsets;
    std::string error;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      offsets.push_back(paging.offset());
      Result<bool> admitted = paging.Admit(c.pages[i].received, c.pages[i].total);
      const bool last = i + 1 == c.pages.size();
      if (!admitted.ok()) {
        error = admitted.error().Text();
        EXPECT_TRUE(last) << c.name << ": stalled at page " << i;
        break;
      }
      const bool more = *admitted && paging.Advance(c.pages[i].received, c.pages[i].total);
      EXPECT_EQ(more, !last) << c.name << ": page " << i;
    }
    EXPECT_EQ(offsets, c.offsets) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace vesk::catalog
