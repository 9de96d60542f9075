// A failed or short write, flush or resize at any point of a commit: the
// commit reports it, the open DB goes on from the last committed state, and
// so does a reopened file.
#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

struct Shape {
  const char* name;
  std::function<Status(Tx&)> change;
};

const Shape kShapes[] = {
    {"one small put", [](Tx& tx) { return tx.GetBucket("b")->Put("k1", "changed"); }},
    {"growth past the mapping",
     [](Tx& tx) {
       for (int i = 0; i < 40; ++i) {
         if (Status s = tx.GetBucket("b")->Put("big" + std::to_string(i), std::string(5000, 'g')); !s.ok()) return s;
       }
       return Status::OK();
     }},
    {"bucket deletion", [](Tx& tx) { return tx.DeleteBucket("b"); }},
    {"inline bucket to its own page",
     [](Tx& tx) {
       Bucket* n = tx.GetBucket("b")->GetBucket("nested");
       return n->Put("wide", std::string(2000, 'w'));
     }},
};

// The committed base: bucket "b" with 50 keys and an inline nested bucket.
Status Base(Tx& tx) { return BucketWithNested(tx, 50); }

// A digest of everything in the file, to compare states.
std::string Dump(DB& db) {
  std::string out;
  EXPECT_TRUE(db.View([&](Tx& tx) {
                std::function<void(Bucket*, const std::string&)> walk = [&](Bucket* b, const std::string& prefix) {
                  Cursor c = b->NewCursor();
                  for (c.First(); c.Valid(); c.Next()) {
                    out += prefix + std::string(c.key()) + "=" + std::to_string(std::hash<std::string_view>()(c.value())) + "\n";
                    if (c.IsBucket()) walk(b->GetBucket(c.key()), prefix + std::string(c.key()) + "/");
                  }
                };
                Cursor top = tx.NewCursor();
                for (top.First(); top.Valid(); top.Next()) walk(tx.GetBucket(top.key()), std::string(top.key()) + "/");
                return tx.status();
              }).ok());
  return out;
}

TEST(StoreFaults, FailedCommitKeepsTheLastCommittedState) {
  ScratchDir dir;
  std::string path = dir.File("fault.db");
  for (const Shape& shape : kShapes) {
    // How many changing operations the commit makes when nothing fails.
    std::filesystem::remove(path);
    FaultEnv env;
    Options o;
    o.env = &env;
    uint64_t ops = 0;
    std::string base, after;
    {
      auto db = OpenOrDie(path, o);
      ASSERT_TRUE(db->Update(Base).ok());
      base = Dump(*db);
      uint64_t before = env.ops;
      ASSERT_TRUE(db->Update(shape.change).ok());
      ops = env.ops - before;
      after = Dump(*db);
    }
    ASSERT_NE(base, after);
    for (int short_write = 0; short_write < 2; ++short_write) {
      for (uint64_t k = 1; k <= ops; ++k) {
        SCOPED_TRACE(std::string(shape.name) + ": failing operation " + std::to_string(k) +
                     (short_write ? " (short)" : ""));
        std::filesystem::remove(path);
        env.fail_at = 0;
        auto db = OpenOrDie(path, o);
        ASSERT_TRUE(db->Update(Base).ok());
        env.short_write = short_write != 0;
        env.fail_at = env.ops + k;
        Status s = db->Update(shape.change);
        EXPECT_TRUE(s.IsIOError()) << s.ToString();
        env.fail_at = 0;
        EXPECT_EQ(Dump(*db), base);
        // The DB goes on: the same change now commits.
        ASSERT_TRUE(db->Update(shape.change).ok());
        EXPECT_EQ(Dump(*db), after);
        ASSERT_TRUE(db->Close().ok());
        ExpectSound(path);

        // And a reopen right after a failure finds the state before it.
        std::filesystem::remove(path);
        db = OpenOrDie(path, o);
        ASSERT_TRUE(db->Update(Base).ok());
        env.fail_at = env.ops + k;
        EXPECT_FALSE(db->Update(shape.change).ok());
        env.fail_at = 0;
        ASSERT_TRUE(db->Close().ok());
        db = OpenOrDie(path, o);
        EXPECT_EQ(Dump(*db), base);
        ASSERT_TRUE(db->Close().ok());
        ExpectSound(path);
      }
    }
  }
}

// A new file is flushed, and so is its entry in the directory; a failure at
// any step of creating it fails the open, and the next open goes on.
TEST(StoreFaults, NewFileIsFlushedWithItsDirectoryEntry) {
  ScratchDir dir;
  std::string path = dir.File("new.db");
  FaultEnv env;
  Options o;
  o.env = &env;
  OpenOrDie(path, o).reset();
  EXPECT_EQ(env.dir_syncs, 1u);
  const uint64_t creating = env.ops;
  OpenOrDie(path, o).reset();
  EXPECT_EQ(env.dir_syncs, 1u);  // an existing file has its entry

  for (uint64_t k = 1; k <= creating; ++k) {
    SCOPED_TRACE("failing operation " + std::to_string(k));
    std::filesystem::remove(path);
    env.fail_at = env.ops + k;
    std::unique_ptr<DB> failed;
    Status s = DB::Open(path, o, &failed);
    EXPECT_TRUE(s.IsIOError()) << s.ToString();
    EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
    env.fail_at = 0;
    auto db = OpenOrDie(path, o);
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(PutOne(*db, "b", "k", "v").ok());
    ASSERT_TRUE(db->Close().ok());
    ExpectSound(path);
  }
}

}  // namespace
}  // namespace vesk::store::testing
