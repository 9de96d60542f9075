// The own business entity: learned from the activity-location list, its
// locks, and what every start does with them.
#include <algorithm>

#include "pipeline/fixture.h"
#include "sandbox/generate.h"
#include "support/capture.h"

namespace vesk::application::testing {
namespace {

// The activity-location list comes in pages of two here, so the demo
// business entity's four enterprises take two pages.
const bool kPagesOfTwo = setenv("VESK_ENTERPRISE_SERVICE_COUNT", "2", 1) == 0;

using OwnBusinessEntity = Pipeline;
using myBusinessEntity::kGetStockEntryLock;
using myBusinessEntity::kGetVetDocumentLock;

// Deleting the issuer's stored record sends CheckActivityLocationList down its "nothing in the
// database" path, so the test can watch a first start again. Asserting kPagesOfTwo makes sure the
// page size of 2 really was set.
TEST_F(OwnBusinessEntity, FirstStartLearnsTheActiveEnterprisesPageByPage) {
  ASSERT_TRUE(kPagesOfTwo);
  // SetUp ran the first start; run it again on an empty store to watch it.
  ASSERT_FALSE(mybe_repo_->Delete(mybe_repo_->FetchByGUID(sandbox().issuer()).value()));
  // The log is captured at info level and stderr separately, because the list of enterprises is
  // printed to stderr while the progress lines go to the log.
  vesk::testing::CapturedLog log(log::Level::kInfo);
  vesk::testing::CapturedStderr err;
  ASSERT_FALSE(mybe_->CheckActivityLocationList(sandbox().issuer()));
  const std::string printed = err.Text();

  std::vector<std::string> offsets;
  // Every page asks for two items for the issuer. Each offset steps by that count.
  for (const ReceivedRequest& r : sandbox().RequestsFor("getActivityLocationListRequest")) {
    EXPECT_EQ(vesk::testing::Between(r.body, "bs:count"), "2");
    EXPECT_EQ(vesk::testing::Between(r.body, "bs:guid"), sandbox().issuer());
    offsets.push_back(vesk::testing::Between(r.body, "bs:offset"));
  }
  // With four enterprises and pages of two, the offsets are 0 and then 2. The second page ends the
  // list, so exactly two requests go out.
  EXPECT_EQ(offsets, (std::vector<std::string>{"0", "2"}));

  const models::MyBusinessEntity be = mybe_repo_->FetchByGUID(sandbox().issuer()).value();
  ASSERT_TRUE(be.Enterprises);
  std::vector<std::string> own;
  // Each learned enterprise is printed as "guid name address", gets its two buckets (vet documents
  // and stock entries), and is in the enterprise catalog.
  for (const auto& [guid, e] : *be.Enterprises) {
    own.push_back(guid);
    EXPECT_FALSE(e.Name.empty());
    EXPECT_NE(printed.find(guid + " " + e.Name + " " + e.AddressView + "\n"), std::string::npos) << printed;
    EXPECT_TRUE(HasBucket(guid + "-vetdocuments"));
    EXPECT_TRUE(HasBucket(guid + "-stockentries"));
    EXPECT_TRUE(enterprises_->FetchByGUID(guid).ok()) << "catalog record of " << guid;
  }
  std::sort(own.begin(), own.end());
  // Only enterprises 0, 1 and 3 are own. Enterprise 2 is dropped, which the "not active" log line
  // checked below accounts for.
  std::vector<std::string> want = {Enterprise(0), Enterprise(1), Enterprise(3)};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(own, want);
  EXPECT_NE(printed.find("Список площадок:\n"), std::string::npos);
  // The learned record is also placed in the settings, not only in the store.
  EXPECT_EQ(config::Settings().MyBusinessEntity.Get()->Enterprises->size(), 3u);

  const std::string lines = log.Text();
  EXPECT_NE(lines.find("No myBusinessEntity found in database, requesting from Vesk..."), std::string::npos);
  EXPECT_NE(lines.find("Предприятие активно " + Enterprise(0)), std::string::npos);
  EXPECT_NE(lines.find("Предприятие не активно:"), std::string::npos);
}

TEST_F(OwnBusinessEntity, LaterStartsReuseTheStoredRecordAndReleaseEveryLock) {
  // Queuing a list takes that enterprise's lock of the matching type, as the next two checks show.
  ASSERT_FALSE(QueueList(kGetVetDocumentList, Enterprise(0)));
  ASSERT_FALSE(QueueList(kGetStockEntryList, Enterprise(3)));
  EXPECT_TRUE(Locked(Enterprise(0), kGetVetDocumentLock));
  EXPECT_TRUE(Locked(Enterprise(3), kGetStockEntryLock));
  // Requests are cleared so that the emptiness check below only sees this later start.
  sandbox().ClearRequests();

  ASSERT_FALSE(mybe_->CheckActivityLocationList(sandbox().issuer()));
  EXPECT_TRUE(sandbox().RequestsFor("getActivityLocationListRequest").empty()) << "asked the service again";
  // All three own enterprises, both lock types, come out released.
  for (uint64_t e : {0, 1, 3}) {
    EXPECT_FALSE(Locked(Enterprise(e), kGetVetDocumentLock)) << e;
    EXPECT_FALSE(Locked(Enterprise(e), kGetStockEntryLock)) << e;
  }
}

// The issuer becomes business entity 1. Every enterprise it owns among the first 40 dataset
// indices is removed from the sandbox, so nothing active is left.
TEST_F(OwnBusinessEntity, AnEntityWithoutActiveEnterprisesIsNotStored) {
  config::Settings().IssuerID = sandbox().Guid("businessEntities", 1);
  int deleted = 0;
  for (uint64_t e = 0; e < 40; ++e) {
    if (sandbox::OwnerOf(sandbox().dataset(), e) != 1) continue;
    sandbox().Delete("enterprises", Enterprise(e));
    ++deleted;
  }
  // Without at least one deletion, the test would prove nothing.
  ASSERT_GT(deleted, 0);
  Error err = mybe_->CheckActivityLocationList(config::Settings().IssuerID);
  EXPECT_EQ(err.Text(), "NO_ACTIVE_ENTERPRISES");
  // A failed start stores no record, so the fetch reports not found.
  EXPECT_TRUE(mybe_repo_->FetchByGUID(config::Settings().IssuerID).error().SameAs(models::ErrNotFound()));
}

TEST_F(OwnBusinessEntity, LocksAreTwoIndependentFlagsOfOwnEnterprises) {
  const std::string e0 = Enterprise(0);
  ASSERT_FALSE(persistence::Update(
      db(), [&](store::Tx& tx) { return mybe_->LockEnterpriseWithTx(e0, kGetStockEntryLock, tx); }));
  EXPECT_TRUE(Locked(e0, kGetStockEntryLock));
  EXPECT_FALSE(Locked(e0, kGetVetDocumentLock));
  // Locked treats a lock type that names no flag as held.
  EXPECT_TRUE(Locked(e0, "NoSuchLock")) << "a type that names no flag counts as held";
  // Enterprise 5 is not an own enterprise, so it reports no lock.
  EXPECT_FALSE(Locked(Enterprise(5), kGetVetDocumentLock)) << "not an own enterprise";

  // A lock set in a transaction that is abandoned is not set.
  std::unique_ptr<store::Tx> tx = persistence::BeginWrite(db()).value();
  // The lock is set inside an explicit write transaction, which is then rolled back.
  ASSERT_FALSE(mybe_->LockEnterpriseWithTx(e0, kGetVetDocumentLock, *tx));
  ASSERT_TRUE(tx->Rollback().ok());
  EXPECT_FALSE(Locked(e0, kGetVetDocumentLock));

  // UnLockEnterprise needs no caller transaction.
  ASSERT_FALSE(mybe_->UnLockEnterprise(e0, kGetStockEntryLock));
  EXPECT_FALSE(Locked(e0, kGetStockEntryLock));
}

// SetTotals gives enterprise 1 totals of 7 vet documents and 3 stock entries. FetchEnterprises
// reports those per enterprise, and 0 for others, while the stored record keeps 0.
TEST_F(OwnBusinessEntity, EnterprisesAreListedWithTheirCountsWhichAreNotStored) {
  sandbox().SetTotals(7, 3, Enterprise(1));
  ASSERT_FALSE(QueueList(kGetVetDocumentList, Enterprise(1)));
  ASSERT_FALSE(QueueList(kGetStockEntryList, Enterprise(1)));
  RunPipeline();
  const models::MyBusinessEntity listed = mybe_->FetchEnterprises(sandbox().issuer()).value();
  EXPECT_EQ(listed.Enterprises->at(Enterprise(1)).TotalIncomingVD, 7);
  EXPECT_EQ(listed.Enterprises->at(Enterprise(1)).TotalStockEntries, 3);
  EXPECT_EQ(listed.Enterprises->at(Enterprise(0)).TotalIncomingVD, 0);
  const models::MyBusinessEntity stored = mybe_repo_->FetchByGUID(sandbox().issuer()).value();
  EXPECT_EQ(stored.Enterprises->at(Enterprise(1)).TotalIncomingVD, 0);
}

}  // namespace
}  // namespace vesk::application::testing
