// Pages made ahead are handed out once, for the same list of the same
// dataset only.
#include <gtest/gtest.h>

#include "sandbox/operations.h"
#include "sandbox/readahead.h"

namespace vesk::sandbox {
namespace {

ReadAhead::Make Answer(std::string body) {
  return [body] { return SoapReply{200, body}; };
}

TEST(ReadAhead, APreparedPageIsTakenOnceInsteadOfMadeAgain) {
  ReadAhead ahead;
  const auto data = std::make_shared<const Dataset>(InitialDataset(1));
  const PageKey key{data, "getUnitListRequest", "", 100, 200};
  ahead.Prepare(key, Answer("made ahead"));
  EXPECT_EQ(ahead.Take(key, Answer("made now")).body, "made ahead");
  EXPECT_EQ(ahead.Take(key, Answer("made now")).body, "made now");
}

TEST(ReadAhead, OnlyTheSameListOfTheSameDatasetMatches) {
  ReadAhead ahead;
  const auto data = std::make_shared<const Dataset>(InitialDataset(1));
  const PageKey key{data, "getUnitChangesListRequest", "2024-06-01T00:00:00+03:00", 100, 200};
  ahead.Prepare(key, Answer("made ahead"));
  PageKey other_data = key, other_list = key, other_since = key, other_count = key, other_offset = key;
  other_data.data = std::make_shared<const Dataset>(InitialDataset(1));
  other_list.operation = "getUnitListRequest";
  other_since.since = "2024-06-02T00:00:00+03:00";
  other_count.count = 50;
  other_offset.offset = 300;
  for (const PageKey& k : {other_data, other_list, other_since, other_count, other_offset}) {
    EXPECT_EQ(ahead.Take(k, Answer("made now")).body, "made now");
  }
  EXPECT_EQ(ahead.Take(key, Answer("made now")).body, "made ahead");
}

TEST(ReadAhead, PagesNotTakenGiveWayToNewerOnes) {
  ReadAhead ahead;
  const auto data = std::make_shared<const Dataset>(InitialDataset(1));
  constexpr uint64_t kPages = 10;
  for (uint64_t p = 0; p < kPages; ++p) {
    ahead.Prepare(PageKey{data, "getUnitListRequest", "", 1, p}, Answer("ahead " + std::to_string(p)));
  }
  EXPECT_EQ(ahead.Take(PageKey{data, "getUnitListRequest", "", 1, 0}, Answer("now")).body, "now");
  EXPECT_EQ(ahead.Take(PageKey{data, "getUnitListRequest", "", 1, kPages - 1}, Answer("now")).body, "ahead 9");
}

}  // namespace
}  // namespace vesk::sandbox
