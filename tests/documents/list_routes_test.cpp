// The two routes that queue a list tell the caller what became of it:
// queued, refused for the enterprise's lock (and how to release it), not an
// own enterprise, or failed.
#include "documents/fixture.h"
#include "json/decode.h"
#include "json/json.h"
#include "myBusinessEntity/usecase/locks.h"
#include "rest/respond.h"

namespace vesk::documents::testing {
namespace {

// One list route per entry: the path under the enterprise, the application kind it queues, the
// lock it takes on the enterprise and the service operation. Each test loops over kRoutes, so
// every check runs for both the vet document and the stock entry list.
struct Route {
  std::string_view path, kind, lock, operation;
};
constexpr Route kRoutes[] = {
    {"vetdocuments/fetchAllIncomingFromVesk", vetDocument::kGetVetDocumentList, myBusinessEntity::kGetVetDocumentLock,
     "getVetDocumentListRequest"},
    {"stockentries/GetStockEntryListOperation", stockEntry::kGetStockEntryList, myBusinessEntity::kGetStockEntryLock,
     "getStockEntryListRequest"},
};

class ListRoutes : public Documents {
 protected:
  // A bodiless GET on the route under `/myenterprise/<enterprise>/`.
  http::testing::Reply Fetch(const Route& r, const std::string& enterprise) {
    return Call("GET", At(enterprise, r.path));
  }
  // The error body decodes as a rest::ResponseError. A body that does not decode records a failure
  // showing it and yields an empty message, so the `find` checks that follow fail as well.
  static std::string Message(const http::testing::Reply& reply) {
    rest::ResponseError e;
    EXPECT_FALSE(json::Unmarshal(reply.body, e)) << reply.body;
    return e.Message;
  }
};

// The first fetch queues the list and answers an empty JSON string. The second, while that list
// still holds its lock, gets 409. Its message names the kind, the quoted lock and the path that
// unlocks it.
TEST_F(ListRoutes, AListIsAnswered200OnlyWhenQueuedAnd409NamingTheLockWhileItRuns) {
  for (const Route& r : kRoutes) {
    SCOPED_TRACE(r.path);
    const std::string e = Enterprise(0);
    const auto queued = Fetch(r, e);
    EXPECT_EQ(queued.status, 200);
    EXPECT_EQ(queued.body, "\"\"\n");

    const auto refused = Fetch(r, e);
    EXPECT_EQ(refused.status, 409);
    const std::string message = Message(refused);
    EXPECT_NE(message.find("enterprise LOCKED for " + std::string(r.kind)), std::string::npos) << message;
    EXPECT_NE(message.find("\"" + std::string(r.lock) + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(myBusinessEntity::UnlockPath(e, r.lock)), std::string::npos) << message;
    EXPECT_EQ(OfType(r.kind).size(), 1u) << "nothing more queued";
  }
}

TEST_F(ListRoutes, ARefusedListKeepsItsLockUntilAnOperatorReleasesIt) {
  for (const Route& r : kRoutes) {
    SCOPED_TRACE(r.path);
    const std::string e = Enterprise(1);
    // Emptying the applications keeps the previous route's list from being the one `front()` reads
    // below.
    ASSERT_FALSE(app_->DeleteAll());
    // One injected 500 on the submission makes the pipeline give the list up as unprocessable,
    // with its lock still taken.
    sandbox().Inject(Injection::Status(500, "busy").On("", "submitApplicationRequest").Times(1));
    ASSERT_EQ(Fetch(r, e).status, 200);
    RunPipeline();
    ASSERT_EQ(OfType(r.kind).front().Status, application::kUnprocessable);
    const auto refused = Fetch(r, e);
    EXPECT_EQ(refused.status, 409);
    EXPECT_NE(Message(refused).find("until an operator releases it"), std::string::npos) << refused.body;
    // Only the explicit unlock lets the route queue again.
    ASSERT_FALSE(mybe_->UnLockEnterprise(e, r.lock));
    EXPECT_EQ(Fetch(r, e).status, 200);
  }
}

TEST_F(ListRoutes, AnEnterpriseThatIsNotAnOwnOneIsNotFoundAndGetsNoList) {
  // 2 is the demo business entity's inactive enterprise, 7 another's.
  for (const Route& r : kRoutes) {
    for (const uint64_t n : {2u, 7u}) {
      SCOPED_TRACE(std::string(r.path) + " " + std::to_string(n));
      const auto reply = Fetch(r, Enterprise(n));
      EXPECT_EQ(reply.status, 404);
      EXPECT_NE(Message(reply).find(Enterprise(n)), std::string::npos) << reply.body;
    }
  }
  // Neither refused enterprise queued any application.
  EXPECT_TRUE(Applications().empty());
}

TEST_F(ListRoutes, AnyOtherFailureIs500WithTheError) {
  // The own business entity, which holds the locks, cannot be read.
  models::MyBusinessEntity be = mybe_repo_->FetchByGUID(sandbox().issuer()).value();
  // With the own business entity deleted, the lock check has nothing to read, so both routes fail
  // before queueing.
  ASSERT_FALSE(mybe_repo_->Delete(be));
  for (const Route& r : kRoutes) {
    SCOPED_TRACE(r.path);
    const auto reply = Fetch(r, Enterprise(0));
    EXPECT_EQ(reply.status, 500);
    EXPECT_NE(Message(reply).find("the own business entity cannot be read"), std::string::npos) << reply.body;
  }
  EXPECT_TRUE(Applications().empty());
}

}  // namespace
}  // namespace vesk::documents::testing
