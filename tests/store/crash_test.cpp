// A child process commits in a loop and is killed with SIGKILL at random
// moments; every reopen must find exactly one committed transaction's state.
// VESK_STORE_CRASH_ROUNDS sets the number of kills.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

// The payload that belongs with counter n: its length and bytes follow from n,
// spanning from a few bytes to several pages.
std::string Payload(uint64_t n) {
  std::mt19937_64 rng(n);
  std::string p(rng() % 20000, '\0');
  for (char& c : p) c = static_cast<char>(rng());
  return p;
}

// The committed counter, checking that the payload and the side keys match it.
uint64_t ReadState(DB& db) {
  uint64_t counter = 0;
  EXPECT_TRUE(db.View([&](Tx& tx) {
                Bucket* b = tx.GetBucket("state");
                if (b == nullptr) return Status::OK();
                auto c = b->Get("counter");
                EXPECT_TRUE(c.has_value());
                counter = std::stoull(std::string(c.value_or("0")));
                EXPECT_EQ(b->Get("payload"), Payload(counter)) << "counter " << counter;
                // One key per committed transaction, all present, none beyond.
                Bucket* log = tx.GetBucket("log");
                EXPECT_NE(log, nullptr);
                if (log != nullptr) {
                  EXPECT_EQ(log->KeyCount(), counter);
                }
                return tx.status();
              }).ok());
  return counter;
}

[[noreturn]] void CommitForever(const std::string& path) {
  std::unique_ptr<DB> db;
  if (!DB::Open(path, {}, &db).ok()) _exit(3);
  uint64_t n = 0;
  (void)db->View([&](Tx& tx) {
    if (Bucket* b = tx.GetBucket("state")) n = std::stoull(std::string(*b->Get("counter")));
    return Status::OK();
  });
  for (;;) {
    ++n;
    Status s = db->Update([&](Tx& tx) {
      Bucket* b = nullptr;
      Bucket* log = nullptr;
      if (Status e = tx.CreateBucketIfNotExists("state", &b); !e.ok()) return e;
      if (Status e = tx.CreateBucketIfNotExists("log", &log); !e.ok()) return e;
      char key[24];
      std::snprintf(key, sizeof key, "%012llu", static_cast<unsigned long long>(n));
      if (Status e = log->Put(key, std::string(n % 500, 'l')); !e.ok()) return e;
      if (Status e = b->Put("counter", std::to_string(n)); !e.ok()) return e;
      return b->Put("payload", Payload(n));
    });
    if (!s.ok()) _exit(4);
  }
}

TEST(StoreCrash, KilledWriterLeavesOneCommittedState) {
  ScratchDir dir;
  std::string path = dir.File("crash.db");
  std::mt19937_64 rng(EnvNumber("VESK_STORE_SEED", 99));
  uint64_t rounds = EnvNumber("VESK_STORE_CRASH_ROUNDS", 25);
  uint64_t last = 0;
  for (uint64_t round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) CommitForever(path);
    std::this_thread::sleep_for(std::chrono::microseconds(20000 + rng() % 150000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);

    auto db = OpenOrDie(path);
    ASSERT_NE(db, nullptr);
    uint64_t counter = ReadState(*db);
    EXPECT_GE(counter, last);
    last = counter;
    ASSERT_TRUE(db->Close().ok());
    ExpectSound(path);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(last, 0u);
}

}  // namespace
}  // namespace vesk::store::testing
