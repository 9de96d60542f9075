// Long random sequences of changes, compared after every step with an
// ordered in-memory model. VESK_STORE_SEED picks another sequence,
// VESK_STORE_MODEL_STEPS makes it longer.
#include <random>

#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

using KV = std::map<std::string, std::string>;

// Plain keys of a bucket and its nested buckets' keys, one level deep; the two never share a name,
// as Step and NestedStep skip clashes.
struct BucketModel {
  KV kv;
  std::map<std::string, KV> nested;
};
using Model = std::map<std::string, BucketModel>;

// One write transaction stays open throughout: pending_ mirrors it, committed_ mirrors the last
// commit, and Commit, Rollback and Reopen each end it and begin the next.
class ModelRun {
 public:
  explicit ModelRun(uint64_t seed) : rng_(seed) {}

  void Run(uint64_t steps) {
    db_ = OpenOrDie(path_);
    ASSERT_TRUE(db_->Begin(true, &tx_).ok());
    for (uint64_t step = 0; step < steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      Step();
      // An ASSERT inside Step only returns from Step, so the run has to stop here itself.
      if (::testing::Test::HasFatalFailure()) return;
      // A full comparison runs at steps 0, 16, 32 and so on, keeping long runs affordable.
      if (step % 16 == 0) CompareAll(*tx_, pending_);
      if (::testing::Test::HasFailure()) return;
    }
    // The last changes are committed so the final state is also checked on disk.
    ASSERT_TRUE(tx_->Commit().ok());
    committed_ = pending_;
    VerifyCommitted();
  }

 private:
  // Uniform in [0, n-1]; callers pass a positive n.
  uint64_t Pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng_); }

  // Mostly short, sometimes up to several pages.
  std::string Bytes(size_t small, size_t large) {
    // One time in ten the length comes from the large range: Key() usually gives 0 to 11 bytes but
    // sometimes up to 12287, three 4096-byte pages.
    size_t n = Pick(10) == 0 ? Pick(large) : Pick(small);
    std::string s(n, '\0');
    // Only 'a' to 'd', so short keys repeat often and puts overwrite and deletes hit existing
    // keys.
    for (char& c : s) c = static_cast<char>('a' + Pick(4));
    return s;
  }
  std::string Key() {
    std::string k = Bytes(12, 3 * 4096);
    // An empty draw becomes "k".
    return k.empty() ? "k" : k;
  }

  template <class M>
  std::string Existing(const M& m) {
    auto it = m.begin();
    std::advance(it, static_cast<ptrdiff_t>(Pick(m.size())));
    return it->first;
  }

  void Step() {
    // Out of 1000: 50 commit, 10 roll back, 5 reopen, 15 create a bucket, 2 delete one, 18 change
    // a nested bucket, 600 put, 300 delete; with no buckets yet, every op from 65 up creates one.
    uint64_t op = Pick(1000);
    if (op < 50) return Commit();
    if (op < 60) return Rollback();
    if (op < 65) return Reopen();
    if (op < 80 || pending_.empty()) return CreateBucket();
    if (op < 82) return DeleteBucket();
    std::string name = Existing(pending_);
    Bucket* b = tx_->GetBucket(name);
    ASSERT_NE(b, nullptr);
    BucketModel& m = pending_[name];
    if (op < 100) return NestedStep(b, m);
    if (op < 700 || m.kv.empty()) {
      std::string k = Key();
      // A key naming a nested bucket must be refused with "incompatible value", leaving the model
      // unchanged.
      if (m.nested.count(k) != 0) {
        EXPECT_EQ(b->Put(k, "x").ToString(), "incompatible value");
        return;
      }
      std::string v = Bytes(200, 3 * 4096);
      ASSERT_TRUE(b->Put(k, v).ok());
      m.kv[k] = v;
      // A put must be visible at once inside the same transaction.
      EXPECT_EQ(b->Get(k), std::optional<std::string_view>(m.kv[k]));
      return;
    }
    // One delete in four picks a random key that is likely absent, which must still succeed.
    std::string k = Pick(4) == 0 ? Key() : Existing(m.kv);
    if (m.nested.count(k) != 0) return;
    ASSERT_TRUE(b->Delete(k).ok());
    m.kv.erase(k);
    EXPECT_FALSE(b->Get(k).has_value());
  }

  // Nested buckets move between inline and page form as they fill and empty.
  void NestedStep(Bucket* b, BucketModel& m) {
    // Names n0 to n3 repeat, so creation often meets an existing bucket; `m.nested[name]` then
    // keeps its keys.
    if (m.nested.empty() || Pick(8) == 0) {
      std::string name = "n" + std::to_string(Pick(4));
      if (m.kv.count(name) != 0) return;
      Bucket* n = nullptr;
      ASSERT_TRUE(b->CreateBucketIfNotExists(name, &n).ok());
      m.nested[name];
      return;
    }
    std::string name = Existing(m.nested);
    // One time in twenty a whole nested bucket goes.
    if (Pick(20) == 0) {
      ASSERT_TRUE(b->DeleteBucket(name).ok());
      m.nested.erase(name);
      return;
    }
    Bucket* n = b->GetBucket(name);
    ASSERT_NE(n, nullptr);
    KV& kv = m.nested[name];
    if (Pick(3) != 0 || kv.empty()) {
      // Values up to 1999 bytes let nested buckets outgrow inline form, and deletes shrink them
      // back.
      std::string k = Key(), v = Bytes(60, 2000);
      ASSERT_TRUE(n->Put(k, v).ok());
      kv[k] = v;
    } else {
      std::string k = Existing(kv);
      ASSERT_TRUE(n->Delete(k).ok());
      kv.erase(k);
    }
  }

  void CreateBucket() {
    // Only six names, so creating an existing bucket is exercised and must fail with "bucket
    // already exists".
    std::string name = "b" + std::to_string(Pick(6));
    Status s = tx_->CreateBucket(name);
    if (pending_.count(name) != 0) {
      EXPECT_EQ(s.ToString(), "bucket already exists");
    } else {
      ASSERT_TRUE(s.ok()) << s.ToString();
      pending_[name];
    }
  }

  void DeleteBucket() {
    // Half the time any of b0 to b5, which may be absent; erase returning 0 marks that case.
    std::string name = Pick(2) == 0 ? Existing(pending_) : "b" + std::to_string(Pick(6));
    Status s = tx_->DeleteBucket(name);
    if (pending_.erase(name) == 0) {
      EXPECT_EQ(s.ToString(), "bucket not found");
    } else {
      ASSERT_TRUE(s.ok()) << s.ToString();
    }
  }

  void Commit() {
    Status s = tx_->Commit();
    ASSERT_TRUE(s.ok()) << s.ToString();
    committed_ = pending_;
    VerifyCommitted();
    ASSERT_TRUE(db_->Begin(true, &tx_).ok());
  }

  void Rollback() {
    ASSERT_TRUE(tx_->Rollback().ok());
    // After a rollback the model falls back to the last commit and is compared at once.
    pending_ = committed_;
    ASSERT_TRUE(db_->Begin(true, &tx_).ok());
    CompareAll(*tx_, pending_);
  }

  void Reopen() {
    // Reopening commits first, so pending_ is what the reopened file must hold; the transaction is
    // released before Close.
    ASSERT_TRUE(tx_->Commit().ok());
    committed_ = pending_;
    tx_.reset();
    ASSERT_TRUE(db_->Close().ok());
    db_ = OpenOrDie(path_);
    ASSERT_TRUE(db_->Begin(true, &tx_).ok());
    CompareAll(*tx_, pending_);
  }

  void VerifyCommitted() {
    ASSERT_TRUE(db_->View([&](Tx& tx) {
                  CompareAll(tx, committed_);
                  return Status::OK();
                }).ok());
    ExpectSound(path_);
  }

  // Walks the cursor in order against two model iterators: bucket entries match `nested`, plain
  // ones match `kv`; `nested` is null for a nested bucket's own contents, where any bucket is
  // unexpected.
  static void CompareKV(Bucket* b, const KV& kv, const std::map<std::string, KV>* nested) {
    Cursor c = b->NewCursor();
    auto it = kv.begin();
    auto nt = nested != nullptr ? nested->begin() : std::map<std::string, KV>::const_iterator();
    for (c.First(); c.Valid(); c.Next()) {
      if (c.IsBucket()) {
        ASSERT_TRUE(nested != nullptr && nt != nested->end()) << "unexpected bucket";
        EXPECT_EQ(c.key(), nt->first);
        Bucket* n = b->GetBucket(c.key());
        ASSERT_NE(n, nullptr);
        CompareKV(n, nt->second, nullptr);
        ++nt;
      } else {
        ASSERT_NE(it, kv.end()) << "extra key of size " << c.key().size();
        ASSERT_EQ(c.key(), it->first);
        ASSERT_EQ(c.value(), it->second);
        ++it;
      }
    }
    EXPECT_EQ(it, kv.end()) << "missing keys";
    // KeyCount counts nested buckets as keys too.
    EXPECT_EQ(b->KeyCount(), kv.size() + (nested != nullptr ? nested->size() : 0));
    // Backwards gives the same keys in reverse.
    size_t n = 0;
    // Backwards only the count is checked, not the order.
    for (c.Last(); c.Valid(); c.Prev()) ++n;
    EXPECT_EQ(n, kv.size() + (nested != nullptr ? nested->size() : 0));
  }

  static void CompareAll(Tx& tx, const Model& model) {
    ASSERT_TRUE(tx.status().ok()) << tx.status().ToString();
    Cursor c = tx.NewCursor();
    auto it = model.begin();
    for (c.First(); c.Valid(); c.Next(), ++it) {
      ASSERT_NE(it, model.end());
      ASSERT_EQ(c.key(), it->first);
      ASSERT_TRUE(c.IsBucket());
      Bucket* b = tx.GetBucket(c.key());
      ASSERT_NE(b, nullptr);
      CompareKV(b, it->second.kv, &it->second.nested);
      // Seek lands on the first key not below the probe.
      if (!it->second.kv.empty()) {
        // A probe just past the first key: for first key "ca" it is "cab", and the expected key is
        // the smallest key or nested name not below "cab", or empty when none is.
        std::string probe = it->second.kv.begin()->first + "b";
        Cursor s = b->NewCursor();
        s.Seek(probe);
        std::string expect;
        for (auto& [k, v] : it->second.kv) {
          if (k >= probe) { expect = k; break; }
        }
        for (auto& [k, v] : it->second.nested) {
          if (k >= probe && (expect.empty() || k < expect)) { expect = k; break; }
        }
        // An empty expectation stands for an invalid cursor; keys are never empty, as Key() turns
        // an empty draw into "k".
        EXPECT_EQ(s.Valid() ? std::string(s.key()) : std::string(), expect);
      }
    }
    EXPECT_EQ(it, model.end());
  }

  ScratchDir dir_;
  // Set after dir_ because it is declared after it.
  std::string path_ = dir_.File("model.db");
  std::mt19937_64 rng_;
  std::unique_ptr<DB> db_;
  std::unique_ptr<Tx> tx_;
  Model pending_, committed_;
};

TEST(StoreModel, RandomChangesMatchAnOrderedMap) {
  uint64_t seed = EnvNumber("VESK_STORE_SEED", 20240611);
  uint64_t steps = EnvNumber("VESK_STORE_MODEL_STEPS", 10000);
  // The seed is shown with every failure so the run can be repeated.
  SCOPED_TRACE("VESK_STORE_SEED=" + std::to_string(seed));
  ModelRun(seed).Run(steps);
}

}  // namespace
}  // namespace vesk::store::testing
