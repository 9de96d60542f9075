// Damaged files must give errors, never crashes: every page is zeroed or
// filled with noise in turn and the file is then read and written in full.
#include <random>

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

}  // namespace
}  // namespace vesk::store::testing
