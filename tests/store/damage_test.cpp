// Damaged files must give errors, never crashes, hangs or lost data: every
// page is zeroed or filled with noise in turn and the file is then read and
// written in full; hand-built files loop, nest without end, or list live
// pages as free.
#include <random>

#include "hand_file.h"
#include "store/format.h"
#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

constexpr uint64_t kPage = 4096;

class StoreDamage : public ::testing::Test {
 protected:
  // Two buckets of a few hundred keys, one with a nested bucket: several
  // levels, inline and page buckets.
  void SetUp() override {
    auto db = OpenOrDie(good_);
    ASSERT_TRUE(db->Update([](Tx& tx) {
                  Bucket* a = nullptr;
                  Bucket* n = nullptr;
                  EXPECT_TRUE(tx.CreateBucket("a", &a).ok());
                  EXPECT_TRUE(tx.CreateBucket("b").ok());
                  EXPECT_TRUE(a->CreateBucket("nested", &n).ok());
                  EXPECT_TRUE(n->Put("x", "y").ok());
                  for (int i = 0; i < 400; ++i) {
                    EXPECT_TRUE(a->Put("key" + std::to_string(i), std::string(i % 300, 'v')).ok());
                    EXPECT_TRUE(tx.GetBucket("b")->Put(std::to_string(i), "w").ok());
                  }
                  return Status::OK();
                }).ok());
    ASSERT_TRUE(db->Close().ok());
    bytes_ = ReadFileBytes(good_);
  }

  uint64_t pgid() const {
    uint64_t p0, p1, t0, t1;
    std::memcpy(&p0, bytes_.data() + 56, 8);
    std::memcpy(&t0, bytes_.data() + 64, 8);
    std::memcpy(&p1, bytes_.data() + kPage + 56, 8);
    std::memcpy(&t1, bytes_.data() + kPage + 64, 8);
    return t0 > t1 ? p0 : p1;
  }

  // Opens the damaged copy and reads and writes everything; returns the first error.
  Status Exercise() {
    std::unique_ptr<DB> db;
    if (Status s = DB::Open(bad_, {}, &db); !s.ok()) return s;
    Status read = db->View([](Tx& tx) {
      Cursor top = tx.NewCursor();
      for (top.First(); top.Valid(); top.Next()) {
        Bucket* b = tx.GetBucket(top.key());
        if (b == nullptr) continue;
        Cursor c = b->NewCursor();
        for (c.First(); c.Valid(); c.Next()) {
          if (c.IsBucket()) (void)b->GetBucket(c.key());
        }
        for (c.Last(); c.Valid(); c.Prev()) {
        }
        (void)b->Get("key123");
        (void)b->KeyCount();
      }
      return Status::OK();
    });
    Status write = db->Update([](Tx& tx) {
      Bucket* a = tx.GetBucket("a");
      if (a == nullptr) return tx.status();
      for (int i = 0; i < 400; i += 3) {
        if (Status s = a->Delete("key" + std::to_string(i)); !s.ok()) return s;
      }
      return a->Put("new", "value");
    });
    return read.ok() ? write : read;
  }

  ScratchDir dir_;
  std::string good_ = dir_.File("good.db");
  std::string bad_ = dir_.File("bad.db");
  std::string bytes_;
};

TEST_F(StoreDamage, EveryPageZeroedOrNoisyGivesErrorsNotCrashes) {
  std::mt19937_64 rng(EnvNumber("VESK_STORE_SEED", 7));
  uint64_t errors = 0;
  for (uint64_t page = 0; page < pgid(); ++page) {
    for (int noisy = 0; noisy < 2; ++noisy) {
      SCOPED_TRACE("page " + std::to_string(page) + (noisy ? " noise" : " zeroed"));
      std::string damaged = bytes_;
      for (uint64_t i = 0; i < kPage; ++i) {
        damaged[page * kPage + i] = noisy ? static_cast<char>(rng()) : '\0';
      }
      std::filesystem::remove(bad_);
      std::ofstream(bad_, std::ios::binary) << damaged;
      if (!Exercise().ok()) ++errors;
    }
  }
  // Pages 2.. are all in use right after the load, so damage to most is seen.
  EXPECT_GT(errors, pgid());
}

TEST_F(StoreDamage, TruncatedFileIsRefused) {
  for (uint64_t size : {uint64_t{5000}, 2 * kPage + 100, (pgid() - 1) * kPage}) {
    SCOPED_TRACE(size);
    std::filesystem::remove(bad_);
    std::ofstream(bad_, std::ios::binary) << bytes_.substr(0, size);
    std::unique_ptr<DB> db;
    EXPECT_EQ(DB::Open(bad_, {}, &db).ToString(), "file size too small");
  }
}

TEST_F(StoreDamage, PageIdPastTheEndIsAnErrorOnRead) {
  // Point the meta root far past the end, with a valid checksum.
  std::string damaged = bytes_;
  for (uint64_t m = 0; m < 2; ++m) {
    format::Meta meta;
    std::memcpy(&meta, damaged.data() + m * kPage + 16, sizeof meta);
    meta.root = 1ull << 40;
    meta.checksum = format::MetaChecksum(meta);
    std::memcpy(damaged.data() + m * kPage + 16, &meta, sizeof meta);
  }
  std::ofstream(bad_, std::ios::binary) << damaged;
  std::unique_ptr<DB> db;
  Status s = DB::Open(bad_, {}, &db);
  EXPECT_TRUE(s.IsCorruption()) << s.ToString();

  // A branch element pointing past the end: found by reading, not by opening.
  CheckResult r;
  ASSERT_TRUE(CheckFile(good_, nullptr, &r).ok());
  ASSERT_GT(r.stats.branch_pages, 0u);
  damaged = bytes_;
  bool patched = false;
  for (uint64_t page = 2; page < pgid() && !patched; ++page) {
    format::PageHeader h;
    std::memcpy(&h, damaged.data() + page * kPage, sizeof h);
    if (h.flags != format::kBranchPage) continue;
    uint64_t far = 1ull << 40;
    std::memcpy(damaged.data() + page * kPage + 16 + 8, &far, 8);  // first element's pgid
    patched = true;
  }
  std::filesystem::remove(bad_);
  std::ofstream(bad_, std::ios::binary) << damaged;
  ASSERT_TRUE(DB::Open(bad_, {}, &db).ok());
  std::unique_ptr<Tx> tx;
  ASSERT_TRUE(db->Begin(false, &tx).ok());
  Bucket* a = tx->GetBucket("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Get("key0"), std::nullopt);
  EXPECT_TRUE(tx->status().IsCorruption());
  EXPECT_NE(tx->status().ToString().find("outside the tree"), std::string::npos) << tx->status().ToString();
}

// `levels` inline buckets, each named "a" and holding the next, the
// innermost holding k=v. Built outside in, as nesting copies would take
// quadratic time.
std::string NestedInline(size_t levels) {
  const std::string inner = InlineBucket({{"k", "v"}});
  std::string out;
  for (size_t i = levels - 1; i > 0; --i) {
    std::string level = InlineBucket({{"a", "", true}});  // its value: a bucket of i levels
    auto vsize = static_cast<uint32_t>(inner.size() + (i - 1) * level.size());
    std::memcpy(level.data() + format::kBucketHeaderSize + format::kPageHeaderSize +
                    offsetof(format::LeafElement, vsize),
                &vsize, sizeof vsize);
    out += level;
  }
  return out + inner;
}

// Bucket "a" at page 4: 40 branch pages, each naming the next page twice,
// above one leaf; a walk that follows every element enters the leaf 2^40 times.
HandFile DoubledChain() {
  HandFile f;
  f.Freelist(2, {}).Leaf(3, {{"a", BucketValue(4), true}});
  for (uint64_t id = 4; id < 44; ++id) f.Branch(id, {{"k", id + 1}, {"l", id + 1}});
  return f.Leaf(44, {{"k", "v"}});
}

// Everything in the file read: every bucket at any depth with cursors both
// ways, key counts and a lookup. The first damage met, else OK.
Status ReadEverything(DB& db) {
  std::function<void(Bucket*)> walk = [&](Bucket* b) {
    (void)b->KeyCount();
    (void)b->Get("k");
    Cursor c = b->NewCursor();
    for (c.Last(); c.Valid(); c.Prev()) {
    }
    for (c.First(); c.Valid(); c.Next()) {
      if (!c.IsBucket()) continue;
      Bucket* nested = b->GetBucket(c.key());
      if (nested == nullptr) return;
      walk(nested);
    }
  };
  return db.View([&](Tx& tx) {
    Cursor top = tx.NewCursor();
    for (top.First(); top.Valid(); top.Next()) {
      if (Bucket* b = tx.GetBucket(top.key())) walk(b);
    }
    return tx.status();
  });
}

Status InA(Tx& tx, const std::function<Status(Bucket&)>& fn) {
  Bucket* a = tx.GetBucket("a");
  return a != nullptr ? fn(*a) : tx.status();
}

struct Loop {
  const char* name;
  HandFile file;           // root page 3, freelist page 2
  const char* fault;       // a line of the checker's report
  const char* read_error;  // of reading everything; nullptr: reads succeed
  std::function<Status(Tx&)> write;
  const char* write_error;
  int dump_code;  // exit status of vesk-store dump
};

std::vector<Loop> Loops() {
  auto delete_a = [](Tx& tx) { return tx.DeleteBucket("a"); };
  const HandFile shared = HandFile()
                              .Freelist(2, {})
                              .Leaf(3, {{"a", BucketValue(4), true}})
                              .Branch(4, {{"k", 5}, {"l", 5}})
                              .Leaf(5, {{"k", "v"}, {"l", "w"}});
  const char* too_deep = "nests buckets deeper than 64";
  return {
      {"inline buckets nested 20000 deep",
       HandFile().Freelist(2, {}).Leaf(3, {{"a", NestedInline(20000), true}}),
       too_deep, too_deep, delete_a, too_deep, 2},
      {"a bucket whose root page holds a bucket rooted at that page",
       HandFile()
           .Freelist(2, {})
           .Leaf(3, {{"a", BucketValue(4), true}})
           .Leaf(4, {{"k", "v"}, {"self", BucketValue(4), true}}),
       "page 4: reachable twice (again as bucket \"a/self\")", too_deep, delete_a, too_deep, 2},
      {"branches naming the next page twice, 40 levels", DoubledChain(), "page 5: reachable twice",
       "invalid database", delete_a, "invalid database", 2},
      {"a branch naming one page twice, bucket deleted", shared, "page 5: reachable twice", nullptr, delete_a,
       "page 5: reached twice in a tree", 0},
      {"a branch naming one page twice, key deleted", shared, "page 5: reachable twice", nullptr,
       [](Tx& tx) { return InA(tx, [](Bucket& a) { return a.Delete("l"); }); },
       "page 5: first key differs from the branch key naming it", 0},
      {"a branch naming itself",
       HandFile()
           .Freelist(2, {})
           .Leaf(3, {{"a", BucketValue(4), true}})
           .Branch(4, {{"a", 5}, {"m", 4}})
           .Leaf(5, {{"a", "1"}, {"b", "2"}}),
       "page 4: reachable twice", "invalid database",
       [](Tx& tx) { return InA(tx, [](Bucket& a) { return a.Delete("b"); }); },
       "page 4: reached twice in a tree", 2},
  };
}

std::string AllFaults(const CheckResult& r) {
  std::string all;
  for (const std::string& f : r.faults) all += f + "\n";
  return all;
}

TEST(StoreLoops, LoopsAndDeepNestingEndInErrorsAndChangeNothing) {
  ScratchDir dir;
  std::string path = dir.File("loop.db");
  for (const Loop& l : Loops()) {
    SCOPED_TRACE(l.name);
    l.file.Write(path, 3, 2);
    const std::string before = ReadFileBytes(path);
    CheckResult r;
    ASSERT_TRUE(CheckFile(path, nullptr, &r).ok());
    EXPECT_NE(AllFaults(r).find(l.fault), std::string::npos) << AllFaults(r);

    auto db = OpenOrDie(path);
    ASSERT_NE(db, nullptr);
    Status read = ReadEverything(*db);
    if (l.read_error == nullptr) {
      EXPECT_TRUE(read.ok()) << read.ToString();
    } else {
      EXPECT_NE(read.ToString().find(l.read_error), std::string::npos) << read.ToString();
    }
    Status write = db->Update(l.write);
    EXPECT_NE(write.ToString().find(l.write_error), std::string::npos) << write.ToString();
    ASSERT_TRUE(db->Close().ok());
    EXPECT_EQ(ReadFileBytes(path).substr(0, before.size()), before);

    EXPECT_EQ(Tool("check " + path).code, 1);
    EXPECT_EQ(Tool("stats " + path).code, 1);
    EXPECT_EQ(Tool("dump " + path).code, l.dump_code);
  }
}

// Page 3 is the root, page 4 the root leaf of bucket "b", pgid 5.
TEST(StoreLoops, FreelistListingALivePage) {
  struct Case {
    uint64_t listed;
    const char* open_error;  // nullptr: the open cannot tell without a walk
    const char* fault;
  };
  const Case cases[] = {
      {3, "freelist page 2 lists page 3, which is in use as the root page",
       "page 3: reachable (as top-level bucket) and free"},
      {2, "freelist page 2 lists page 2, which is in use as the freelist page",
       "page 2: reachable (as freelist) and free"},
      {5, "freelist page 2: page numbers out of order or range", "freelist: page 5 out of range"},
      {4, nullptr, "page 4: reachable (as bucket \"b\") and free"},
  };
  ScratchDir dir;
  std::string path = dir.File("free.db");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    HandFile()
        .Freelist(2, {c.listed})
        .Leaf(3, {{"b", BucketValue(4), true}})
        .Leaf(4, {{"k", "v"}})
        .Write(path, 3, 2);
    CheckResult r;
    ASSERT_TRUE(CheckFile(path, nullptr, &r).ok());
    EXPECT_NE(AllFaults(r).find(c.fault), std::string::npos) << AllFaults(r);
    std::unique_ptr<DB> db;
    Status s = DB::Open(path, {}, &db);
    if (c.open_error == nullptr) {
      EXPECT_TRUE(s.ok()) << s.ToString();
    } else {
      EXPECT_EQ(s.ToString(), c.open_error);
    }
  }
}

}  // namespace
}  // namespace vesk::store::testing
