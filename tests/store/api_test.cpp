// The operations the repositories use: error texts and limits, cursors,
// snapshots, writer exclusion, and views that outlive file growth.
#include <atomic>
#include <chrono>
#include <thread>

#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

// Each test gets a fresh file in its own scratch directory, opened in SetUp. dir_ is declared
// before path_, so it exists when path_ is built from it. db_ is declared last, so it is destroyed
// before the directory.
class StoreApi : public ::testing::Test {
 protected:
  void SetUp() override { db_ = OpenOrDie(path_); }
  ScratchDir dir_;
  std::string path_ = dir_.File("api.db");
  std::unique_ptr<DB> db_;
};

// Each error's ToString text is compared exactly; IOError shows the message it was given rather
// than a fixed text.
TEST(StoreStatus, TextsAreExactlyTheStoreErrors) {
  const std::pair<Status, const char*> cases[] = {
      {Status::KeyRequired(), "key required"},
      {Status::KeyTooLarge(), "key too large"},
      {Status::ValueTooLarge(), "value too large"},
      {Status::IncompatibleValue(), "incompatible value"},
      {Status::BucketNotFound(), "bucket not found"},
      {Status::BucketExists(), "bucket already exists"},
      {Status::BucketNameRequired(), "bucket name required"},
      {Status::TxNotWritable(), "tx not writable"},
      {Status::TxClosed(), "tx closed"},
      {Status::DatabaseNotOpen(), "database not open"},
      {Status::InvalidDatabase(), "invalid database"},
      {Status::VersionMismatch(), "version mismatch"},
      {Status::ChecksumError(), "checksum error"},
      {Status::FileSizeTooSmall(), "file size too small"},
      {Status::BucketsTooDeep(), "buckets nested too deep"},
      {Status::IOError("disk gone"), "disk gone"},
  };
  for (const auto& [s, text] : cases) {
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.ToString(), text);
  }
  EXPECT_TRUE(Status::OK().ok());
}

TEST_F(StoreApi, KeyAndValueLimits) {
  // A key of 32768 bytes is the largest accepted: one byte more gives "key too large", and an
  // empty key gives "key required".
  const std::string max_key(32768, 'k');
  ASSERT_TRUE(db_->Update([&](Tx& tx) {
                Bucket* b = nullptr;
                EXPECT_TRUE(tx.CreateBucket("b", &b).ok());
                EXPECT_TRUE(b->Put(max_key, "v").ok());
                EXPECT_EQ(b->Put(max_key + "k", "v").ToString(), "key too large");
                EXPECT_EQ(b->Put("", "v").ToString(), "key required");
                // Checked before any byte of the value is read.
                std::string_view huge(max_key.data(), 2147483647);
                EXPECT_EQ(b->Put("k", huge).ToString(), "value too large");
                // An empty value is accepted, unlike an empty key, and reads back as an empty
                // string rather than as missing.
                EXPECT_TRUE(b->Put("empty", "").ok());
                return Status::OK();
              }).ok());
  EXPECT_EQ(GetOne(*db_, "b", max_key), "v");
  EXPECT_EQ(GetOne(*db_, "b", "empty"), "");
  // The file is closed before ExpectSound checks it with the largest key stored.
  ASSERT_TRUE(db_->Close().ok());
  ExpectSound(path_);
}

TEST_F(StoreApi, BucketErrors) {
  ASSERT_TRUE(db_->Update([&](Tx& tx) {
                Bucket* b = nullptr;
                EXPECT_TRUE(tx.CreateBucket("b", &b).ok());
                EXPECT_EQ(tx.CreateBucket("b").ToString(), "bucket already exists");
                EXPECT_EQ(tx.CreateBucket("").ToString(), "bucket name required");
                EXPECT_EQ(tx.CreateBucketIfNotExists("").ToString(), "bucket name required");
                EXPECT_EQ(tx.DeleteBucket("missing").ToString(), "bucket not found");
                EXPECT_EQ(tx.GetBucket("missing"), nullptr);
                Bucket* again = nullptr;
                // Asked for an existing bucket, CreateBucketIfNotExists hands back the same Bucket
                // object created earlier in this transaction.
                EXPECT_TRUE(tx.CreateBucketIfNotExists("b", &again).ok());
                EXPECT_EQ(again, b);

                // "plain" holds a value and "nested" a bucket. Using either as the other kind,
                // through Put, Delete, CreateBucket, CreateBucketIfNotExists or DeleteBucket,
                // gives "incompatible value", and Get or GetBucket of the wrong kind finds
                // nothing.
                EXPECT_TRUE(b->Put("plain", "v").ok());
                EXPECT_TRUE(b->CreateBucket("nested").ok());
                EXPECT_EQ(b->Put("nested", "v").ToString(), "incompatible value");
                EXPECT_EQ(b->Delete("nested").ToString(), "incompatible value");
                EXPECT_EQ(b->CreateBucket("plain").ToString(), "incompatible value");
                EXPECT_EQ(b->CreateBucketIfNotExists("plain").ToString(), "incompatible value");
                EXPECT_EQ(b->DeleteBucket("plain").ToString(), "incompatible value");
                EXPECT_EQ(b->Get("nested"), std::nullopt);
                EXPECT_EQ(b->GetBucket("plain"), nullptr);
                // Deleting a key that was never there succeeds.
                EXPECT_TRUE(b->Delete("never there").ok());

                // The pointer taken before DeleteBucket still answers afterwards, but reports
                // "bucket not found" on a put and finds no keys.
                Bucket* nested = b->GetBucket("nested");
                EXPECT_TRUE(b->DeleteBucket("nested").ok());
                EXPECT_EQ(nested->Put("k", "v").ToString(), "bucket not found");
                EXPECT_EQ(nested->Get("k"), std::nullopt);
                return Status::OK();
              }).ok());
}

TEST_F(StoreApi, ReadOnlyClosedAndUnopened) {
  ASSERT_TRUE(PutOne(*db_, "b", "k", "v").ok());
  std::unique_ptr<Tx> tx;
  ASSERT_TRUE(db_->Begin(false, &tx).ok());
  Bucket* b = tx->GetBucket("b");
  ASSERT_NE(b, nullptr);
  // In a read-only transaction every write, Commit and FillPagesWhole fail with "tx not writable";
  // only Rollback ends it, and a second Rollback finds it closed.
  EXPECT_EQ(b->Put("k", "w").ToString(), "tx not writable");
  EXPECT_EQ(b->Delete("k").ToString(), "tx not writable");
  EXPECT_EQ(tx->CreateBucket("c").ToString(), "tx not writable");
  EXPECT_EQ(tx->DeleteBucket("b").ToString(), "tx not writable");
  EXPECT_EQ(tx->Commit().ToString(), "tx not writable");
  EXPECT_EQ(tx->FillPagesWhole().ToString(), "tx not writable");
  EXPECT_TRUE(tx->Rollback().ok());
  EXPECT_EQ(tx->Rollback().ToString(), "tx closed");

  ASSERT_TRUE(db_->Begin(true, &tx).ok());
  b = tx->GetBucket("b");
  ASSERT_TRUE(tx->Commit().ok());
  // After Commit, the transaction and any bucket taken from it report "tx closed".
  EXPECT_EQ(b->Put("k", "w").ToString(), "tx closed");
  EXPECT_EQ(tx->Commit().ToString(), "tx closed");
  EXPECT_EQ(tx->CreateBucket("c").ToString(), "tx closed");
  EXPECT_EQ(tx->FillPagesWhole().ToString(), "tx closed");
  tx.reset();

  ASSERT_TRUE(db_->Close().ok());
  // After Close, Begin of either kind and View fail with "database not open".
  EXPECT_EQ(db_->Begin(false, &tx).ToString(), "database not open");
  EXPECT_EQ(db_->Begin(true, &tx).ToString(), "database not open");
  EXPECT_EQ(db_->View([](Tx&) { return Status::OK(); }).ToString(), "database not open");
}

TEST_F(StoreApi, ReadOnlyOpenNeitherWaitsNorWrites) {
  ASSERT_TRUE(PutOne(*db_, "b", "k", "v").ok());
  Options o;
  o.read_only = true;
  auto reader = OpenOrDie(path_, o);  // the writer still holds the lock
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(GetOne(*reader, "b", "k"), "v");
  std::unique_ptr<Tx> tx;
  // A read-only open refuses write transactions.
  EXPECT_EQ(reader->Begin(true, &tx).ToString(), "database is read-only");
  std::unique_ptr<DB> missing;
  // Opening a missing file read-only is an IO error and leaves no file behind.
  EXPECT_TRUE(DB::Open(dir_.File("missing.db"), o, &missing).IsIOError());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.db")));
}

// A load in key order leaves its pages half full, so that later puts between
// its keys find room; asked to, it fills them whole, and such pages still
// take puts between their keys.
TEST(StoreFill, ALoadInKeyOrderFillsPagesWholeWhenAsked) {
  ScratchDir dir;
  std::map<bool, FileStats> stats;
  // The same load runs twice, plain and with FillPagesWhole. Keys 100000+2i are six digits wide,
  // so string order equals numeric order and the puts arrive in key order. CheckFile's stats are
  // taken right after the load, before any puts between keys.
  for (bool whole : {false, true}) {
    const std::string path = dir.File(whole ? "whole.db" : "half.db");
    auto db = OpenOrDie(path);
    ASSERT_TRUE(db->Update([&](Tx& tx) {
                  // FillPagesWhole is asked for first, before the transaction's puts.
                  if (Status s = whole ? tx.FillPagesWhole() : Status::OK(); !s.ok()) return s;
                  Bucket* b = nullptr;
                  if (Status s = tx.CreateBucket("b", &b); !s.ok()) return s;
                  for (int i = 0; i < 3000; ++i) {
                    if (Status s = b->Put(std::to_string(100000 + 2 * i), std::string(100, 'v')); !s.ok()) return s;
                  }
                  return Status::OK();
                }).ok());
    CheckResult r;
    ASSERT_TRUE(CheckFile(path, nullptr, &r).ok());
    EXPECT_TRUE(r.faults.empty());
    stats[whole] = r.stats;
    ASSERT_TRUE(db->Update([](Tx& tx) {
                  // Every seventh step puts the odd key 100001+2i between two loaded keys.
                  // ExpectSound then checks that both layouts stay sound after such puts.
                  for (int i = 0; i < 3000; i += 7) {
                    if (Status s = tx.GetBucket("b")->Put(std::to_string(100001 + 2 * i), "between"); !s.ok()) return s;
                  }
                  return Status::OK();
                }).ok());
    db.reset();
    ExpectSound(path);
  }
  // Half-filled pages stay below 60% full and whole ones above 90%, and the whole load uses fewer
  // than six tenths of the leaf pages.
  EXPECT_LT(stats[false].fill_ratio(), 0.6);
  EXPECT_GT(stats[true].fill_ratio(), 0.9);
  EXPECT_LT(stats[true].leaf_pages * 10, stats[false].leaf_pages * 6);
}

TEST_F(StoreApi, UpdateRollsBackWhenTheFunctionFails) {
  // Update returns the function's own error and rolls back, so the bucket created inside is gone
  // afterwards; the Put's status is ignored since the function fails anyway.
  Status s = db_->Update([](Tx& tx) {
    Bucket* b = nullptr;
    if (Status e = tx.CreateBucket("b", &b); !e.ok()) return e;
    (void)b->Put("k", "v");
    return Status::IOError("stop");
  });
  EXPECT_EQ(s.ToString(), "stop");
  EXPECT_TRUE(db_->View([](Tx& tx) {
                    EXPECT_EQ(tx.GetBucket("b"), nullptr);
                    return Status::OK();
                  }).ok());
}

TEST_F(StoreApi, CursorWalksBothWaysAndSeeks) {
  ASSERT_TRUE(db_->Update([](Tx& tx) {
                Bucket* b = nullptr;
                EXPECT_TRUE(tx.CreateBucket("b", &b).ok());
                for (std::string k : {"b", "d", "f"}) EXPECT_TRUE(b->Put(k, k + k).ok());
                // "e" is a nested bucket between the plain keys: KeyCount counts it, giving 4, and
                // the cursor lists it with an empty value and IsBucket true.
                EXPECT_TRUE(b->CreateBucket("e").ok());
                return Status::OK();
              }).ok());
  ASSERT_TRUE(db_->View([](Tx& tx) {
                Bucket* b = tx.GetBucket("b");
                EXPECT_EQ(b->KeyCount(), 4u);
                Cursor c = b->NewCursor();
                std::string forward, backward;
                for (c.First(); c.Valid(); c.Next()) forward += std::string(c.key()) + "=" + std::string(c.value()) + (c.IsBucket() ? "*" : "") + ",";
                for (c.Last(); c.Valid(); c.Prev()) backward += std::string(c.key());
                EXPECT_EQ(forward, "b=bb,d=dd,e=*,f=ff,");
                EXPECT_EQ(backward, "fedb");
                // Seek lands on the first key at or after the probe: "c" gives "d", "ee" sorts
                // after "e" and gives "f", and "g", past the last key, leaves the cursor invalid.
                const std::pair<const char*, const char*> seeks[] = {
                    {"a", "b"}, {"b", "b"}, {"c", "d"}, {"e", "e"}, {"ee", "f"}, {"g", ""}};
                for (const auto& [probe, want] : seeks) {
                  c.Seek(probe);
                  EXPECT_EQ(c.Valid() ? std::string(c.key()) : "", want) << probe;
                }
                // Prev from "d" reaches "b"; Prev before the first key and Next after the last
                // leave the cursor invalid rather than wrapping around.
                c.Seek("c");
                c.Prev();
                EXPECT_EQ(c.key(), "b");
                c.Prev();
                EXPECT_FALSE(c.Valid());
                c.Last();
                c.Next();
                EXPECT_FALSE(c.Valid());
                return Status::OK();
              }).ok());
}

// A reader's lookup goes straight down the pages: over a tree of several
// levels it finds every key with its value, and no key that lies before the
// first, between two neighbours (a longer key, or a prefix) or after the last.
TEST_F(StoreApi, ReaderLookupsInATreeOfSeveralLevels) {
  constexpr int kKeys = 3000;  // values of 100 bytes: branch pages above the leaves
  // Keys are "k" plus six digits from 100000 to 105998, all of one width, so byte order follows i.
  auto key = [](int i) { return "k" + std::to_string(100000 + 2 * i); };
  ASSERT_TRUE(db_->Update([&](Tx& tx) {
                Bucket* b = nullptr;
                EXPECT_TRUE(tx.CreateBucket("b", &b).ok());
                // With a seven-byte key and 93 more bytes, each value is 100 bytes.
                for (int i = 0; i < kKeys; ++i) EXPECT_TRUE(b->Put(key(i), key(i) + std::string(93, 'v')).ok());
                return Status::OK();
              }).ok());
  ASSERT_TRUE(db_->View([&](Tx& tx) {
                Bucket* b = tx.GetBucket("b");
                for (int i = 0; i < kKeys; ++i) {
                  const std::string k = key(i);
                  EXPECT_EQ(b->Get(k), std::optional<std::string_view>(k + std::string(93, 'v'))) << k;
                  // Between k and the next key: k with a byte more, and the odd number after it.
                  EXPECT_EQ(b->Get(k + "0"), std::nullopt) << k;
                  EXPECT_EQ(b->Get("k" + std::to_string(100000 + 2 * i + 1)), std::nullopt) << k;
                  // The first four bytes, such as "k100", form a prefix shorter than every stored
                  // key.
                  EXPECT_EQ(b->Get(k.substr(0, 4)), std::nullopt) << k;
                }
                // "k099999" sorts before the first key "k100000", and "k9" and "z" after the last
                // "k105998".
                for (const char* absent : {"", "a", "k", "k0", "k099999", "k9", "z"}) {
                  EXPECT_EQ(b->Get(absent), std::nullopt) << absent;
                }
                return Status::OK();
              }).ok());
}

TEST_F(StoreApi, ReadersSeeTheSnapshotOfTheirBeginning) {
  ASSERT_TRUE(PutOne(*db_, "b", "k", "old").ok());
  std::unique_ptr<Tx> before;
  // The reader begins before two commits; it keeps seeing "old" and no bucket "c", while a later
  // read sees "new".
  ASSERT_TRUE(db_->Begin(false, &before).ok());
  ASSERT_TRUE(PutOne(*db_, "b", "k", "new").ok());
  ASSERT_TRUE(PutOne(*db_, "c", "k", "x").ok());
  EXPECT_EQ(before->GetBucket("b")->Get("k"), "old");
  EXPECT_EQ(before->GetBucket("c"), nullptr);
  EXPECT_EQ(GetOne(*db_, "b", "k"), "new");
}

TEST_F(StoreApi, SecondWriterWaitsForTheFirst) {
  std::unique_ptr<Tx> first;
  ASSERT_TRUE(db_->Begin(true, &first).ok());
  ASSERT_TRUE(first->CreateBucket("b").ok());
  std::atomic<bool> began{false};
  std::optional<std::string> seen;
  // The second writer's Begin blocks while the first is open: 200 ms later it has not set began.
  // Once the first commits, the second starts and sees the bucket the first created.
  std::thread second([&] {
    std::unique_ptr<Tx> tx;
    ASSERT_TRUE(db_->Begin(true, &tx).ok());
    began = true;
    Bucket* b = tx->GetBucket("b");
    seen = b != nullptr ? std::optional<std::string>("bucket") : std::nullopt;
    EXPECT_TRUE(tx->Rollback().ok());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(began.load());
  ASSERT_TRUE(first->Commit().ok());
  second.join();
  EXPECT_EQ(seen, "bucket");
}

TEST_F(StoreApi, ReaderViewsSurviveTheFileGrowing) {
  ASSERT_TRUE(PutOne(*db_, "b", "k", std::string(1000, 'r')).ok());
  std::unique_ptr<Tx> reader;
  ASSERT_TRUE(db_->Begin(false, &reader).ok());
  // The view points into the reader's snapshot. 64 values of 128 KiB committed by other
  // transactions grow the file past 8 MiB, yet the view still holds its 1000 bytes and the
  // reader's cursor still finds only its one key.
  std::string_view view = *reader->GetBucket("b")->Get("k");
  // 8 MiB more makes the file grow through several mapping sizes.
  for (int i = 0; i < 64; ++i) {
    ASSERT_TRUE(PutOne(*db_, "b", "big" + std::to_string(i), std::string(128 * 1024, 'g')).ok());
  }
  EXPECT_GE(std::filesystem::file_size(path_), 8u << 20);
  EXPECT_EQ(view, std::string(1000, 'r'));
  Cursor c = reader->GetBucket("b")->NewCursor();
  size_t n = 0;
  for (c.First(); c.Valid(); c.Next()) ++n;
  EXPECT_EQ(n, 1u);
}

TEST_F(StoreApi, ViewsStayValidWhileTheTransactionChangesTheBucket) {
  ASSERT_TRUE(db_->Update([](Tx& tx) {
                Bucket* b = nullptr;
                EXPECT_TRUE(tx.CreateBucket("b", &b).ok());
                EXPECT_TRUE(b->Put("first", "value").ok());
                // v is taken before 2000 puts and an overwrite of "first" in the same writable
                // transaction; it still reads "value" while Get returns "changed".
                std::string_view v = *b->Get("first");
                for (int i = 0; i < 2000; ++i) EXPECT_TRUE(b->Put("k" + std::to_string(i), std::string(50, 'x')).ok());
                EXPECT_TRUE(b->Put("first", "changed").ok());
                EXPECT_EQ(v, "value");
                EXPECT_EQ(b->Get("first"), "changed");
                return Status::OK();
              }).ok());
}

TEST_F(StoreApi, DeletingAFullBucketFreesItsPages) {
  ASSERT_TRUE(db_->Update([](Tx& tx) {
                Bucket* b = nullptr;
                EXPECT_TRUE(tx.CreateBucket("b", &b).ok());
                Bucket* n = nullptr;
                EXPECT_TRUE(b->CreateBucket("nested", &n).ok());
                for (int i = 0; i < 3000; ++i) {
                  EXPECT_TRUE(b->Put("k" + std::to_string(i), std::string(100, 'x')).ok());
                  EXPECT_TRUE(n->Put("k" + std::to_string(i), std::string(10, 'y')).ok());
                }
                return Status::OK();
              }).ok());
  // Deleting "b" takes its 3000 keys and the nested bucket's 3000 keys with it. CheckFile then
  // finds no buckets and more than 100 free pages.
  ASSERT_TRUE(db_->Update([](Tx& tx) { return tx.DeleteBucket("b"); }).ok());
  ASSERT_TRUE(db_->Close().ok());
  CheckResult r;
  ASSERT_TRUE(CheckFile(path_, nullptr, &r).ok());
  EXPECT_TRUE(r.faults.empty());
  EXPECT_EQ(r.stats.buckets, 0u);
  EXPECT_GT(r.stats.free_pages, 100u);
}

TEST_F(StoreApi, BucketsNestUpToTheDepthLimit) {
  ASSERT_TRUE(db_->Update([](Tx& tx) {
                Bucket* b = nullptr;
                EXPECT_TRUE(tx.CreateBucket("1", &b).ok());
                // Bucket "1" is depth 1 and 63 nested buckets reach depth 64; a 65th fails, but
                // the deepest bucket still takes a put.
                for (int depth = 2; depth <= 64; ++depth) {
                  EXPECT_TRUE(b->CreateBucket(std::to_string(depth), &b).ok());
                }
                EXPECT_EQ(b->CreateBucket("65").ToString(), "buckets nested too deep");
                return b->Put("k", "v");
              }).ok());
  ASSERT_TRUE(db_->View([](Tx& tx) {
                Bucket* b = tx.GetBucket("1");
                // The read walks the same path and stops early if a level is missing. tx.status()
                // is returned so that a failed read fails the View.
                for (int depth = 2; depth <= 64 && b != nullptr; ++depth) b = b->GetBucket(std::to_string(depth));
                EXPECT_EQ(b != nullptr ? b->Get("k") : std::nullopt, "v");
                return tx.status();
              }).ok());
  ASSERT_TRUE(db_->Close().ok());
  ExpectSound(path_);
}

}  // namespace
}  // namespace vesk::store::testing
