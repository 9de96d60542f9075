// The activity-location list against a peer that pages its own way: pages
// capped, lying totals, counts and offsets, empty pages. Each listing ends
// after a few requests, and the start-up refresh that needs it ends too.
#include "myBusinessEntity/usecase/activity_location.h"
#include "pipeline/fixture.h"
#include "support/capture.h"

namespace vesk::application::testing {
namespace {

using ActivityLocations = Pipeline;
using myBusinessEntity::ActivityLocationPaging;
using myBusinessEntity::FetchActivityLocations;

constexpr std::string_view kRequest = "getActivityLocationListRequest";
constexpr int64_t kHuge = 1000000000, kLargest = 2147483647;

// The demo business entity owns enterprises 0 to 3: two pages of two.
TEST_F(ActivityLocations, EachListingMovesForwardOrEndsWithAnError) {
  struct Case {
    std::string name;
    Injection injection;
    ActivityLocationPaging paging;
    std::string error;  // "" for success
    std::vector<std::string> offsets;
    size_t records;
  } cases[] = {
      {"true pages", Injection::Cap(1000), {.page_size = 2}, "", {"0", "2"}, 4},
      {"pages capped at one", Injection::Cap(1), {.page_size = 2}, "", {"0", "1", "2", "3"}, 4},
      {"count at the largest value", Injection::Lie().Count(kLargest), {.page_size = 2}, "", {"0", "2"}, 4},
      {"empty pages, total 1e9", Injection::Lie().Total(kHuge).Records(0), {.page_size = 2},
       "activity location list: no record at offset 0 of total 1000000000", {"0"}, 0},
      {"true pages, total 1e9", Injection::Lie().Total(kHuge), {.page_size = 2},
       "activity location list: no record at offset 4 of total 1000000000", {"0", "2", "4"}, 4},
      {"always at offset 0", Injection::Lie().Total(kHuge).Count(1).Offset(0), {.page_size = 2},
       "activity location list: asked for offset 2, answered at offset 0", {"0", "2"}, 2},
      {"everything at the largest value", Injection::Lie().Total(kLargest).Count(kLargest).Offset(kLargest),
       {.page_size = 2}, "activity location list: asked for offset 0, answered at offset 2147483647", {"0"}, 0},
      {"more than the most", Injection::Lie().Total(kHuge), {.page_size = 2, .most = 3},
       "activity location list: more than 3 enterprises", {"0", "2"}, 2},
  };
  for (Case& c : cases) {
    sandbox().Reset();
    sandbox().Inject(c.injection.On("", std::string(kRequest)));
    vesk::testing::CapturedStderr err;
    Result<std::vector<models::Enterprise>> got =
        FetchActivityLocations(config::Settings().URL_EnterpriseService, sandbox().issuer(), c.paging, {});

    EXPECT_EQ(got.error().Text(), c.error) << c.name;
    std::vector<std::string> offsets;
    for (const ReceivedRequest& r : sandbox().RequestsFor(kRequest)) {
      offsets.push_back(vesk::testing::Between(r.body, "bs:offset"));
    }
    EXPECT_EQ(offsets, c.offsets) << c.name;
    EXPECT_EQ(got->size(), c.records) << c.name;
    for (const models::Enterprise& e : *got) EXPECT_FALSE(e.GUID.empty()) << c.name;
  }
}

// A first start against a peer whose pages never move ends its refresh
// after two requests with the error logged, so the service goes on to
// listen; nothing is stored and the next start asks again.
TEST_F(ActivityLocations, AFirstStartAgainstAPeerThatNeverMovesEndsItsRefresh) {
  ASSERT_FALSE(mybe_repo_->Delete(mybe_repo_->FetchByGUID(sandbox().issuer()).value()));
  sandbox().Inject(Injection::Lie().Total(kHuge).Count(1).Offset(0).On("", std::string(kRequest)));
  vesk::testing::CapturedLog log(log::Level::kError);
  vesk::testing::CapturedStderr err;
  Error refreshed = mybe_->CheckActivityLocationList(sandbox().issuer());

  EXPECT_NE(refreshed.Text().find("activity location list: asked for offset "), std::string::npos)
      << refreshed.Text();
  EXPECT_LE(sandbox().RequestsFor(kRequest).size(), 2u);
  EXPECT_NE(log.Text().find("activity location list: asked for offset "), std::string::npos) << log.Text();
  EXPECT_TRUE(mybe_repo_->FetchByGUID(sandbox().issuer()).error().SameAs(models::ErrNotFound()));
}

}  // namespace
}  // namespace vesk::application::testing
