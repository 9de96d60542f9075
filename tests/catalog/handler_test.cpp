// The nine routes of a catalog over HTTP, backed by a store and the sandbox.
#include "catalog/delivery/http/catalog_handler.h"

#include "catalog/fixture.h"
#include "support/http_harness.h"

namespace vesk::catalog::testing {
namespace {

// Unit and country handlers share one server and one background task set, and the server starts
// only once both are registered.
class HandlerTest : public CatalogFixture {
 protected:
  void SetUp() override {
    CatalogFixture::SetUp();
    units_ = Make<UnitCatalog>();
    NewUnitHandler(server_, units_, background_);
    countries_ = Make<CountryCatalog>();
    NewCountryHandler(server_, countries_, background_);
    running_ = std::make_unique<http::testing::Running>(server_);
  }
  void TearDown() override {
    background_->Wait();  // no synchronisation outlives the store
    // The server is stopped here, after every background task has finished.
    running_.reset();
  }

  http::testing::Reply Call(const std::string& method, const std::string& target, const std::string& body = "") {
    return http::testing::Exchange(running_->port(), method, target, body);
  }

  std::shared_ptr<UnitUsecase> units_;
  std::shared_ptr<CountryUsecase> countries_;
  // Created along with the fixture, so it already exists when SetUp hands it to the handlers.
  std::shared_ptr<Tasks> background_ = Tasks::New();
  http::Server server_;
  std::unique_ptr<http::testing::Running> running_;
};

TEST_F(HandlerTest, TheNineRoutesAnswerAsTheirOperationsDo) {
  EXPECT_EQ(Call("GET", "/units").body, "[]");
  // syncAll answers as soon as the job starts, so the store is read only after the background
  // tasks have finished.
  auto sync = Call("GET", "/units/syncAll");
  EXPECT_EQ(sync.status, 200);
  EXPECT_EQ(sync.body, "\"GetUnitList started\"\n");
  background_->Wait();
  const std::string stored = units_->FetchAllBlob()->str();
  auto listed = Call("GET", "/units");
  EXPECT_EQ(listed.status, 200);
  EXPECT_EQ(listed.Header("Content-Type"), "application/json; charset=UTF-8");
  // A list is answered with the stored blob exactly, while a single record, as checked below, is
  // answered with a line break added.
  EXPECT_EQ(listed.body, stored) << "the stored array, without a closing line break";
  EXPECT_GT(stored.size(), 2u);

  const std::string guid = sandbox().Guid("units", 3);
  auto one = Call("GET", "/unit/" + guid);
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(one.body, *units_->FetchByGUIDBlob(guid) + "\n");
  auto fresh = Call("GET", "/unit/" + guid + "/nocache");
  EXPECT_EQ(fresh.status, 200);
  EXPECT_EQ(fresh.body, one.body);
  // The plain route is answered from the store, so only the nocache route sends a request to the
  // service.
  EXPECT_EQ(sandbox().RequestsFor("getUnitByGuidRequest").size(), 1u) << "only the nocache route asked the service";

  auto missing = Call("GET", "/unit/no-such-guid/nocache");
  EXPECT_EQ(missing.status, 500);
  EXPECT_EQ(missing.body, "{\"message\":\"usecase GetUnitGUID empty struct error\"}\n");

  auto deleted = Call("DELETE", "/unit/" + guid);
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.body, "\"deleted\"\n");
  EXPECT_FALSE(units_->FetchByGUIDBlob(guid).ok());
  EXPECT_EQ(Call("DELETE", "/unit/" + guid).status, 200) << "deleting a missing GUID succeeds";

  const std::string record = R"({"UUID":"u1","GUID":"by-hand","Active":true,"Last":true,"Name":"hand-made"})";
  auto created = Call("POST", "/unit", record);
  EXPECT_EQ(created.status, 201);
  EXPECT_NE(created.body.find("\"GUID\":\"by-hand\""), std::string::npos) << created.body;
  EXPECT_EQ(*units_->FetchByGUIDBlob("by-hand") + "\n", created.body);
  // Truncated JSON is refused with 422 and a body that is a JSON string.
  auto unreadable = Call("POST", "/unit", "{\"GUID\":");
  EXPECT_EQ(unreadable.status, 422);
  EXPECT_EQ(unreadable.body.front(), '"');

  EXPECT_EQ(Call("GET", "/units/syncResetTime").body, "\"SyncTime had been reset\"\n");
  auto synctime = Call("GET", "/units/syncTime");
  EXPECT_EQ(synctime.status, 200);
  EXPECT_EQ(synctime.body, "\"" + units_->FetchSyncTime()->String() + "\"\n");
  // After a reset, the sync time is ten years before the current year.
  EXPECT_EQ(units_->FetchSyncTime()->Parts().year, models::VeskTime::Now().Parts().year - 10);
  // A stored sync time that cannot be read is answered with 404 and an empty object.
  PutRaw("models", "UnitSyncTime", "not a time");
  auto unreadable_time = Call("GET", "/units/syncTime");
  EXPECT_EQ(unreadable_time.status, 404);
  EXPECT_EQ(unreadable_time.body, "{}\n");

  sandbox().Change("units", sandbox().Guid("units", 5), R"({"Name":"changed"})");
  // An hour back is earlier than the change made just above, so syncChanged fetches it;
  // SetSyncTime returns a false Error on success.
  ASSERT_FALSE(units_->SetSyncTime(models::VeskTime::Now().AddSeconds(-3600)));
  EXPECT_EQ(Call("GET", "/units/syncChanged").body, "\"GetUnitChangesList started\"\n");
  background_->Wait();
  EXPECT_NE(units_->FetchByGUIDBlob(sandbox().Guid("units", 5))->find("\"Name\":\"changed\""), std::string::npos);
}

TEST_F(HandlerTest, ASynchronisationThatFailsInTheBackgroundStillAnswersAndLeavesTheSyncTime) {
  // The request to port 1 on loopback fails, yet the route still answers 200, the sync time stays
  // unchanged and the store stays empty.
  config::Settings().URL_CountryService = "https://127.0.0.1:1/platform/services/2.1/IkarService";
  const models::VeskTime before = countries_->FetchSyncTime().value();
  auto started = Call("GET", "/countries/syncAll");
  EXPECT_EQ(started.status, 200);
  EXPECT_EQ(started.body, "\"GetCountryList started\"\n");
  background_->Wait();
  EXPECT_EQ(countries_->FetchSyncTime().value(), before);
  EXPECT_EQ(Call("GET", "/countries").body, "[]");
}

}  // namespace
}  // namespace vesk::catalog::testing
