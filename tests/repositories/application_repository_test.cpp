/*
 * Exercises the application repository against a fresh store in each test. Listing comes back in
 * Id order, and status filtering matches exactly. Storing an existing Id replaces it, and an empty
 * Id is refused. Fetch ends at the first value it cannot decode. The WithTx methods show writes
 * only after commit, while readers outside the transaction keep seeing the last commit.
 */
#include <gtest/gtest.h>

#include "application/repository/application_repository.h"
#include "repositories/fixture.h"
#include "persistence/transactions.h"

namespace vesk::application {
namespace {

class ApplicationRepositoryTest : public testing::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    auto r = ApplicationRepository::New(db());
    ASSERT_TRUE(r.ok());
    repo_ = r.value();
  }
  static models::Application App(std::string id, std::string status = "OUTGOING") {
    models::Application a;
    a.Id = std::move(id);
    a.Status = std::move(status);
    return a;
  }
  std::vector<std::string> Ids(const std::vector<models::Application>& v) {
    std::vector<std::string> ids;
    for (const auto& a : v) ids.push_back(a.Id);
    return ids;
  }
  std::shared_ptr<ApplicationRepository> repo_;
};

// Fetch orders by Id, not by insertion: "01" < "a1" < "f1". The status match is case-sensitive,
// and an empty status matches nothing.
TEST_F(ApplicationRepositoryTest, ListsInIdOrderAndFiltersByExactStatus) {
  EXPECT_TRUE(repo_->Fetch()->empty());
  ASSERT_TRUE(repo_->Store(App("f1", "ACCEPTED")).ok());
  ASSERT_TRUE(repo_->Store(App("01")).ok());
  ASSERT_TRUE(repo_->Store(App("a1")).ok());
  EXPECT_EQ(Ids(*repo_->Fetch()), (std::vector<std::string>{"01", "a1", "f1"}));
  EXPECT_EQ(Ids(*repo_->GetByStatus("OUTGOING")), (std::vector<std::string>{"01", "a1"}));
  EXPECT_TRUE(repo_->GetByStatus("outgoing")->empty());
  EXPECT_TRUE(repo_->GetByStatus("")->empty());
}

TEST_F(ApplicationRepositoryTest, StoreReplacesAndGetByIDNamesTheMissingId) {
  ASSERT_TRUE(repo_->Store(App("x", "OUTGOING")).ok());
  ASSERT_TRUE(repo_->Store(App("x", "ACCEPTED")).ok());
  EXPECT_EQ(repo_->GetByID("x")->Status, "ACCEPTED");
  EXPECT_EQ(repo_->GetByID("y").error().Text(), "application repository: no application with id: y");
  // The empty-Id error comes from the bucket, wrapped by the repository.
  EXPECT_EQ(repo_->Store(App("")).Text(), "could not insert application to bucket: key required");
}

TEST_F(ApplicationRepositoryTest, DamagedValues) {
  // Key "a" sorts first and fails to decode because Attempts holds a string. Fetch therefore lists
  // nothing, not even the valid "c".
  PutRaw("applications", "b", "{not json");
  PutRaw("applications", "a", R"({"Id":"a","Attempts":"three"})");
  ASSERT_TRUE(repo_->Store(App("c")).ok());
  EXPECT_TRUE(repo_->Fetch()->empty());  // the first value already fails: the list ends there
  EXPECT_FALSE(repo_->GetByID("b").ok());
  // The decode error names the offending field.
  EXPECT_NE(repo_->GetByID("a").error().Text().find("Attempts"), std::string::npos);
}

TEST_F(ApplicationRepositoryTest, DeleteAllEmptiesAndKeepsTheBucketUsable) {
  ASSERT_TRUE(repo_->Store(App("a")).ok());
  ASSERT_TRUE(repo_->Store(App("b")).ok());
  ASSERT_TRUE(repo_->DeleteAll().ok());
  EXPECT_TRUE(repo_->Fetch()->empty());
  ASSERT_TRUE(repo_->Store(App("c")).ok());
  EXPECT_EQ(Ids(*repo_->Fetch()), std::vector<std::string>{"c"});
}

// Inside an open transaction, deleting an id that never existed is no error, and GetByIDWithTx
// sees uncommitted writes. A rollback discards everything, while a commit makes it visible.
TEST_F(ApplicationRepositoryTest, WithTxChangesAppearOnlyOnCommit) {
  ASSERT_TRUE(repo_->Store(App("gone")).ok());
  {
    auto tx = persistence::BeginWrite(db());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(repo_->StoreWithTx(App("new"), **tx).ok());
    ASSERT_TRUE(repo_->DeleteWithTx("gone", **tx).ok());
    ASSERT_TRUE(repo_->DeleteWithTx("never-was", **tx).ok());
    EXPECT_EQ(repo_->GetByIDWithTx("new", **tx)->Id, "new");
    EXPECT_EQ(Ids(*repo_->Fetch()), std::vector<std::string>{"gone"});  // readers see the last commit
    (void)(*tx)->Rollback();
  }
  EXPECT_EQ(Ids(*repo_->Fetch()), std::vector<std::string>{"gone"});
  auto tx = persistence::BeginWrite(db());
  ASSERT_TRUE(repo_->StoreWithTx(App("new"), **tx).ok());
  ASSERT_TRUE(repo_->DeleteWithTx("gone", **tx).ok());
  ASSERT_TRUE(persistence::Commit(**tx).ok());
  EXPECT_EQ(Ids(*repo_->Fetch()), std::vector<std::string>{"new"});
}

}  // namespace
}  // namespace vesk::application
