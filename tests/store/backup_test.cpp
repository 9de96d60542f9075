// Copies of an open file made while writers go on (store/backup.h).
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "store/backup.h"
#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

constexpr char kBucket[] = "numbers";

// Zero-padded, so that key order is number order.
std::string Key(uint64_t n) {
  std::string digits = std::to_string(n);
  return std::string(10 - digits.size(), '0') + digits;
}

// About five values to a page, so the file spans many pages.
std::string Value(uint64_t n) { return Key(n) + std::string(700, 'v'); }

// Commits numbered keys on a thread of its own until stopped: commit c puts
// kPerCommit new keys and deletes as many of the oldest once kKept are held,
// so pages are freed and reused all the time. Logs the txid of each commit.
class Writer {
 public:
  static constexpr uint64_t kPerCommit = 10;
  static constexpr uint64_t kKept = 1000;
  static constexpr uint64_t kMaxCommits = 2000;  // ends a test that never stops it

  explicit Writer(DB& db) : db_(db), thread_([this] { Run(); }) {}
  ~Writer() { Stop(); }

  void Stop() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    if (thread_.joinable()) thread_.join();
  }

  // Until n more commits are done than now, or the writer ended.
  void AwaitCommits(uint64_t n) {
    std::unique_lock lock(mu_);
    const uint64_t target = txids_.size() + n;
    changed_.wait(lock, [&] { return txids_.size() >= target || done_; });
  }

  // After Stop: the keys and values of the state of transaction txid.
  std::map<std::string, std::string> StateOf(uint64_t txid) const {
    uint64_t commits = 0;
    while (commits < txids_.size() && txids_[commits] <= txid) ++commits;
    std::map<std::string, std::string> out;
    const uint64_t end = commits * kPerCommit;
    for (uint64_t n = end > kKept ? end - kKept : 0; n < end; ++n) out.emplace(Key(n), Value(n));
    return out;
  }
  uint64_t last_txid() const { return txids_.empty() ? 0 : txids_.back(); }
  const Status& status() const { return status_; }

 private:
  void Run() {
    for (uint64_t c = 0; c < kMaxCommits; ++c) {
      {
        std::lock_guard lock(mu_);
        if (stop_) break;
      }
      uint64_t txid = 0;
      Status s = db_.Update([&](Tx& tx) {
        txid = tx.id();
        Bucket* b = nullptr;
        if (Status s = tx.CreateBucketIfNotExists(kBucket, &b); !s.ok()) return s;
        for (uint64_t n = c * kPerCommit; n < (c + 1) * kPerCommit; ++n) {
          if (Status s = b->Put(Key(n), Value(n)); !s.ok()) return s;
          if (n >= kKept) {
            if (Status s = b->Delete(Key(n - kKept)); !s.ok()) return s;
          }
        }
        return Status::OK();
      });
      std::lock_guard lock(mu_);
      if (!s.ok()) {
        status_ = s;
        break;
      }
      txids_.push_back(txid);
      changed_.notify_all();
    }
    std::lock_guard lock(mu_);
    done_ = true;
    changed_.notify_all();
  }

  DB& db_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool done_ = false;
  std::vector<uint64_t> txids_;  // of commit c at c
  Status status_;
  std::thread thread_;  // last: starts once the rest is ready
};

std::map<std::string, std::string> BucketContents(DB& db, uint64_t* txid) {
  std::map<std::string, std::string> out;
  EXPECT_TRUE(db.View([&](Tx& tx) {
                  *txid = tx.id();
                  Bucket* b = tx.GetBucket(kBucket);
                  if (b == nullptr) return Status::BucketNotFound();
                  Cursor c = b->NewCursor();
                  for (c.First(); c.Valid(); c.Next()) out.emplace(c.key(), c.value());
                  return Status::OK();
                }).ok());
  return out;
}

TEST(Backup, HoldsExactlyTheStateItBeganWithWhileCommitsGoOn) {
  ScratchDir dir;
  const std::string copy = dir.File("copy.db");
  auto db = OpenOrDie(dir.File("live.db"));
  Writer writer(*db);
  writer.AwaitCommits(150);  // past kKept keys: deletes free pages from here on

  std::unique_ptr<Backup> backup;
  ASSERT_TRUE(Backup::Begin(*db, &backup).ok());
  const uint64_t txid = backup->txid();
  uint64_t bytes = 0, pieces = 0;
  {
    std::ofstream out(copy, std::ios::binary);
    // Commits land between the pieces, reusing the pages freed after the state.
    EXPECT_TRUE(backup->WriteTo([&](std::string_view piece) {
      writer.AwaitCommits(3);
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      bytes += piece.size();
      ++pieces;
      return true;
    }));
  }
  EXPECT_EQ(bytes, backup->size());
  EXPECT_GT(pieces, 3u) << "the copy is too small to be written while commits go on";
  backup.reset();
  writer.Stop();
  ASSERT_TRUE(writer.status().ok()) << writer.status().ToString();
  ASSERT_GE(writer.last_txid(), txid + 3 * pieces);

  ExpectSound(copy);
  Options read_only;
  read_only.read_only = true;
  auto copied = OpenOrDie(copy, read_only);
  uint64_t copied_txid = 0;
  EXPECT_EQ(BucketContents(*copied, &copied_txid), writer.StateOf(txid));
  EXPECT_EQ(copied_txid, txid);
  copied.reset();

  // The copy takes commits like any file of the engine's.
  auto reopened = OpenOrDie(copy);
  ASSERT_TRUE(PutOne(*reopened, kBucket, "after", "restore").ok());
  reopened.reset();
  ExpectSound(copy);
  EXPECT_EQ(GetOne(*OpenOrDie(copy, read_only), kBucket, "after"), "restore");
}

// A backup's read transaction keeps the pages of its state from writers; a
// backup stopped by its sink and destroyed leaves none behind.
TEST(Backup, AStoppedBackupOnceDestroyedHoldsNoPages) {
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept" : "destroyed");
    ScratchDir dir;
    const std::string path = dir.File("t.db");
    auto db = OpenOrDie(path);
    const std::string page_of_bytes(db->page_size(), 'x');
    ASSERT_TRUE(PutOne(*db, "b", "k", page_of_bytes).ok());
    std::unique_ptr<Backup> backup;
    ASSERT_TRUE(Backup::Begin(*db, &backup).ok());
    EXPECT_FALSE(backup->WriteTo([](std::string_view) { return false; }));
    if (!kept) backup.reset();

    auto high_water = [&] {
      CheckResult r;
      EXPECT_TRUE(CheckFile(path, nullptr, &r).ok());
      return r.stats.pgid;
    };
    const uint64_t before = high_water();
    constexpr uint64_t kCommits = 50;
    for (uint64_t i = 0; i < kCommits; ++i) ASSERT_TRUE(PutOne(*db, "b", "k", page_of_bytes + std::to_string(i)).ok());
    // Each commit frees the two pages of the value and the freelist page.
    if (kept) {
      EXPECT_GE(high_water() - before, kCommits * 2);
    } else {
      EXPECT_LT(high_water() - before, 10u);
    }
  }
}

}  // namespace
}  // namespace vesk::store::testing
