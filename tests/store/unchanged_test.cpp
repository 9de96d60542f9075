// A write transaction that changes nothing commits without touching the
// file: no write, no flush, the same bytes, and the state keeps its number.
// The service's start runs many such transactions (buckets that exist, a
// record stored again as it was), each of which would otherwise cost two
// flushes.
#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

// The committed base: bucket "b" with ten keys and an inline nested bucket.
Status UnchangedBase(Tx& tx) { return BucketWithNested(tx, 10); }

uint64_t SeenTxid(DB& db) {
  uint64_t id = 0;
  EXPECT_TRUE(db.View([&](Tx& tx) {
                  id = tx.id();
                  return Status::OK();
                }).ok());
  return id;
}

struct IdleCase {
  const char* name;
  bool changes;
  std::function<Status(Tx&)> fn;
};

const IdleCase kIdleCases[] = {
    {"nothing at all", false, [](Tx&) { return Status::OK(); }},
    {"buckets that exist", false,
     [](Tx& tx) {
       Bucket* b = nullptr;
       if (Status s = tx.CreateBucketIfNotExists("b", &b); !s.ok()) return s;
       return b->CreateBucketIfNotExists("nested");
     }},
    {"the same value again", false, [](Tx& tx) { return tx.GetBucket("b")->Put("k3", std::string(100, 'v')); }},
    {"the same value in a nested bucket", false,
     [](Tx& tx) { return tx.GetBucket("b")->GetBucket("nested")->Put("x", "y"); }},
    {"a missing key deleted", false, [](Tx& tx) { return tx.GetBucket("b")->Delete("absent"); }},
    {"reads and a walk", false,
     [](Tx& tx) {
       Bucket* b = tx.GetBucket("b");
       if (!b->Get("k1")) return Status::Corruption("k1 missing");
       Cursor c = b->NewCursor();
       for (c.First(); c.Valid(); c.Next()) {
       }
       return tx.status();
     }},
    // The counterparts, which show that the probes see a change.
    {"a changed value", true, [](Tx& tx) { return tx.GetBucket("b")->Put("k3", "other"); }},
    {"a value of the same length", true, [](Tx& tx) { return tx.GetBucket("b")->Put("k3", std::string(100, 'w')); }},
    {"a new empty bucket", true, [](Tx& tx) { return tx.CreateBucketIfNotExists("new"); }},
    {"a key deleted", true, [](Tx& tx) { return tx.GetBucket("b")->Delete("k3"); }},
};

TEST(StoreUnchanged, CommitWithoutChangeLeavesTheFileUntouched) {
  ScratchDir dir;
  const std::string path = dir.File("unchanged.db");
  for (const IdleCase& c : kIdleCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    FaultEnv env;
    Options o;
    o.env = &env;
    auto db = OpenOrDie(path, o);
    ASSERT_TRUE(db->Update(UnchangedBase).ok());
    const std::string bytes = ReadFileBytes(path);
    const uint64_t ops = env.ops, txid = SeenTxid(*db);

    ASSERT_TRUE(db->Update(c.fn).ok());
    EXPECT_EQ(env.ops > ops, c.changes) << "writes and flushes: " << env.ops - ops;
    EXPECT_EQ(ReadFileBytes(path) != bytes, c.changes);
    EXPECT_EQ(SeenTxid(*db), c.changes ? txid + 1 : txid);

    // The number the idle writer left is taken by the next change, which
    // commits and survives a reopen like any other.
    ASSERT_TRUE(PutOne(*db, "b", "after", "change").ok());
    EXPECT_EQ(SeenTxid(*db), txid + (c.changes ? 2 : 1));
    ASSERT_TRUE(db->Close().ok());
    ExpectSound(path);
    db = OpenOrDie(path, o);
    EXPECT_EQ(GetOne(*db, "b", "after"), "change");
    EXPECT_EQ(SeenTxid(*db), txid + (c.changes ? 2 : 1));
  }
}

}  // namespace
}  // namespace vesk::store::testing
