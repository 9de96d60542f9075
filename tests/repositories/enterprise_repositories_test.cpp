/*
 * Tests the repositories that keep data per enterprise. Vet documents and stock entries live in
 * buckets named after an enterprise GUID plus "-vetdocuments" or "-stockentries". The
 * business-entity repository creates those buckets in VetDocumentsBucketsInit from the entity's
 * enterprise map. The fixture creates buckets for enterprises G and H before each test, so X
 * stands for an enterprise without buckets. Further tests cover deleting all documents, writes
 * inside a transaction made visible only on commit, and storing and fetching the entity itself.
 */
#include <gtest/gtest.h>

#include "log/log.h"
#include "models/errors.h"
#include "myBusinessEntity/repository/myBusinessEntity_repository.h"
#include "repositories/fixture.h"
#include "stockEntry/repository/stockEntry_repository.h"
#include "persistence/transactions.h"
#include "support/capture.h"
#include "vetDocument/repository/vetDocument_repository.h"

namespace vesk {
namespace {

class EnterpriseRepositoriesTest : public testing::StoreFixture {
 protected:
  // Bucket init must run before any document or stock write, since writes for an enterprise
  // without buckets are refused.
  void SetUp() override {
    StoreFixture::SetUp();
    auto r = myBusinessEntity::MyBusinessEntityRepository::New(db());
    ASSERT_TRUE(r.ok());
    own_ = r.value();
    docs_ = std::make_unique<vetDocument::VetDocumentRepository>(db());
    stock_ = std::make_unique<stockEntry::StockEntryRepository>(db());
    ASSERT_TRUE(own_->VetDocumentsBucketsInit(Entity({"G", "H"})).ok());
  }
  // Every business entity built here has GUID "BE". Enterprise g is filed under the map key "key-"
  // + g with name "name " + g.
  static models::MyBusinessEntity Entity(std::vector<std::string> enterprises) {
    models::MyBusinessEntity be;
    be.GUID = "BE";
    be.Enterprises.emplace();
    for (const auto& g : enterprises) (*be.Enterprises)["key-" + g] = models::MyEnterprise{g, "addr", "name " + g};
    return be;
  }
  // The consignee enterprise GUID decides which enterprise's bucket the document goes to.
  static models::VetDocument Doc(std::string uuid, std::string consignee = "G") {
    models::VetDocument d;
    d.UUID = std::move(uuid);
    d.CertifiedConsignment.Consignee.Enterprise.GUID = std::move(consignee);
    return d;
  }
  // EnterpriseGUID decides the stock-entries bucket the entry goes to.
  static models::StockEntry Entry(std::string guid, std::string enterprise = "G") {
    models::StockEntry e;
    e.GUID = std::move(guid);
    e.EnterpriseGUID = std::move(enterprise);
    return e;
  }
  std::shared_ptr<myBusinessEntity::MyBusinessEntityRepository> own_;
  std::unique_ptr<vetDocument::VetDocumentRepository> docs_;
  std::unique_ptr<stockEntry::StockEntryRepository> stock_;
};

TEST_F(EnterpriseRepositoriesTest, DocumentsLiveInTheirConsigneesBucket) {
  testing::CapturedStderr err;
  // u1 is stored twice after u2; the count of 2 below shows that a repeated UUID overwrites its
  // entry.
  ASSERT_TRUE(docs_->Store(Doc("u2")).ok());
  ASSERT_TRUE(docs_->Store(Doc("u1")).ok());
  ASSERT_TRUE(docs_->Store(Doc("u1")).ok());
  // Each store writes a line to stderr naming the UUID and the enterprise GUID.
  EXPECT_NE(err.Text().find("vetDocument saved to DB uuid:  u1  ent guid: G\n"), std::string::npos);
  EXPECT_TRUE(GetRaw("G-vetdocuments", "u1").has_value());
  EXPECT_EQ(docs_->GetByUUID("G", "u1")->UUID, "u1");
  // The document exists only under its consignee, so looking it up under H finds nothing.
  EXPECT_TRUE(docs_->GetByUUID("H", "u1").error().SameAs(models::ErrNotFound()));
  auto listed = docs_->GetByEnterprise("G");
  ASSERT_EQ(listed->size(), 2u);
  // u1 comes first although u2 was stored first, so listing follows key order.
  EXPECT_EQ((*listed)[0].UUID, "u1");
  EXPECT_EQ(docs_->GetNumberOfVetDocuments("G"), 2);
  EXPECT_EQ(docs_->GetNumberOfVetDocuments("H"), 0);
}

TEST_F(EnterpriseRepositoriesTest, DeleteAllEmptiesDocumentsOnly) {
  ASSERT_TRUE(docs_->Store(Doc("u1")).ok());
  ASSERT_TRUE(stock_->Store(Entry("s1")).ok());
  // DeleteAll removes G's documents but keeps the bucket, and it leaves G's stock entries alone.
  ASSERT_TRUE(docs_->DeleteAll("G").ok());
  EXPECT_TRUE(docs_->GetByEnterprise("G")->empty());
  EXPECT_TRUE(HasBucket("G-vetdocuments"));
  EXPECT_EQ(stock_->GetNumberOfStockEntries("G"), 1);
  // With no bucket for X the call fails instead of doing nothing.
  EXPECT_EQ(docs_->DeleteAll("X").Text(), "DeleteAll could not delete vetdocumnets bucket: bucket not found");
}

TEST_F(EnterpriseRepositoriesTest, AForeignEnterpriseIsFoundEmptyAndRefusedForWrites) {
  // For an enterprise without buckets, reads give not found, an empty list or zero.
  EXPECT_TRUE(docs_->GetByUUID("X", "u").error().SameAs(models::ErrNotFound()));
  EXPECT_TRUE(docs_->GetByEnterprise("X")->empty());
  EXPECT_EQ(docs_->GetNumberOfVetDocuments("X"), 0);
  EXPECT_TRUE(stock_->GetByGUID("X", "s").error().SameAs(models::ErrNotFound()));
  EXPECT_EQ(stock_->GetNumberOfStockEntries("X"), 0);
  // Writes and deletes for X fail, and the store errors quote the GUID "X".
  Error put = docs_->Store(Doc("u", "X"));
  EXPECT_EQ(put.Text().rfind("could not insert application to bucket: ", 0), 0u);
  EXPECT_NE(put.Text().find("\"X\""), std::string::npos);
  EXPECT_NE(stock_->Store(Entry("s", "X")).Text().find("\"X\""), std::string::npos);
  EXPECT_EQ(docs_->DeleteByUUID("X", "u").Text().rfind("could not delete vetDocument from bucket: ", 0), 0u);
  EXPECT_EQ(stock_->DeleteByGUID("X", "s").Text().rfind("could not delete stockEntry from bucket: ", 0), 0u);
  // The failed calls did not create a bucket for X.
  EXPECT_FALSE(HasBucket("X-vetdocuments"));
}

TEST_F(EnterpriseRepositoriesTest, StockEntriesAreKeyedByGuidUnderTheirEnterprise) {
  testing::CapturedStderr err;
  // After the log is sent to stderr, the message appears in quoted msg="..." form.
  log::SetOutput(stderr, false);
  ASSERT_TRUE(stock_->Store(Entry("s1")).ok());
  EXPECT_NE(err.Text().find("msg=\"stockEntry saved to DB guid: s1 ent guid:G\""), std::string::npos);
  EXPECT_EQ(stock_->GetByGUID("G", "s1")->EnterpriseGUID, "G");
  ASSERT_TRUE(stock_->Delete(Entry("s1")).ok());
  EXPECT_TRUE(stock_->GetByEnterprise("G")->empty());
  // Deleting an absent GUID in an existing bucket succeeds, unlike a delete for an enterprise
  // without buckets.
  EXPECT_TRUE(stock_->DeleteByGUID("G", "missing").ok());
  // "[1,2]" is valid JSON but not an object, so decoding it as a StockEntry fails.
  PutRaw("G-stockentries", "bad", "[1,2]");
  EXPECT_EQ(stock_->GetByGUID("G", "bad").error().Text().rfind("func FetchByGUID - could Unmarshal StockEntry: \n\t", 0),
            0u);
}

TEST_F(EnterpriseRepositoriesTest, WithTxWritesBecomeVisibleOnlyOnCommit) {
  ASSERT_TRUE(docs_->Store(Doc("old")).ok());
  // The first pass rolls back, so "old" is still there for the second pass to delete and commit.
  for (bool commit : {false, true}) {
    auto tx = persistence::BeginWrite(db());
    ASSERT_TRUE(tx.ok());
    testing::CapturedStderr err;
    ASSERT_TRUE(docs_->StoreWithTx(Doc("new"), **tx).ok());
    ASSERT_TRUE(docs_->DeleteByUUIDWithTx("G", "old", **tx).ok());
    ASSERT_TRUE(stock_->StoreWithTx(Entry("s"), **tx).ok());
    // Reads through the same transaction see its uncommitted writes.
    EXPECT_EQ(docs_->GetByUUIDWithTx("G", "new", **tx)->UUID, "new");
    EXPECT_EQ(stock_->GetByGUIDWithTx("G", "s", **tx)->GUID, "s");
    // Reads outside the transaction still see the committed state: "new" is absent, and the count
    // stays 1 because "old" is still present.
    EXPECT_TRUE(docs_->GetByUUID("G", "new").error().SameAs(models::ErrNotFound()));
    EXPECT_EQ(docs_->GetNumberOfVetDocuments("G"), 1);
    if (commit) {
      ASSERT_TRUE(persistence::Commit(**tx).ok());
    } else {
      (void)(*tx)->Rollback();
    }
    // After commit, "new" exists, "old" is gone and the stock entry is counted. After rollback
    // none of the three changes remains.
    EXPECT_EQ(docs_->GetByUUID("G", "new").ok(), commit);
    EXPECT_EQ(docs_->GetByUUID("G", "old").ok(), !commit);
    EXPECT_EQ(stock_->GetNumberOfStockEntries("G"), commit ? 1 : 0);
  }
}

TEST_F(EnterpriseRepositoriesTest, OwnBusinessEntity) {
  EXPECT_TRUE(own_->FetchByGUID("BE").error().SameAs(models::ErrNotFound()));
  models::MyBusinessEntity be = Entity({"G"});
  ASSERT_TRUE(own_->Store(be).ok());
  auto back = own_->FetchByGUID("BE");
  ASSERT_TRUE(back.ok());
  // The enterprise map round-trips through storage with its keys.
  EXPECT_EQ(back->Enterprises->at("key-G").Name, "name G");
  // Buckets: none for no enterprises; existing ones keep their contents.
  ASSERT_TRUE(docs_->Store(Doc("u1")).ok());
  // An entity with no enterprises makes no buckets and still succeeds.
  ASSERT_TRUE(own_->VetDocumentsBucketsInit(Entity({})).ok());
  // Running init again for G keeps G's stored document, and a new enterprise K gets its buckets.
  ASSERT_TRUE(own_->VetDocumentsBucketsInit(Entity({"G", "K"})).ok());
  EXPECT_EQ(docs_->GetNumberOfVetDocuments("G"), 1);
  EXPECT_TRUE(HasBucket("K-stockentries"));
  ASSERT_TRUE(own_->Delete(be).ok());
  EXPECT_TRUE(own_->FetchByGUID("BE").error().SameAs(models::ErrNotFound()));
  // GUID holds a number, so decoding fails; the error names BusinessEntity.
  PutRaw("myBusinessEntities", "BE", R"({"GUID":7})");
  EXPECT_EQ(own_->FetchByGUID("BE").error().Text().rfind("func FetchByGUID - could Unmarshal BusinessEntity: \n\t", 0),
            0u);
  auto tx = persistence::BeginWrite(db());
  ASSERT_TRUE(own_->StoreWithTx(be, **tx).ok());
  // Inside the transaction, the store replaces the damaged bytes and can be read back.
  EXPECT_EQ(own_->FetchByGUIDWithTx("BE", **tx)->GUID, "BE");
  (void)(*tx)->Rollback();
  // After rollback the key holds the damaged bytes again, so the fetch fails.
  EXPECT_FALSE(own_->FetchByGUID("BE").ok());
}

}  // namespace
}  // namespace vesk
