// bench-store: the store engine against LMDB on the same workloads, in one
// run, with the disk's raw commit limit and in-memory ceilings beside them.
//
//   bench-store [--dir DIR] [--keys N] [--commits N] [--only-commits]
//
// Workloads: single-put commits; bulk load of N random UUID-text keys with
// 300-byte values, 1000 puts per transaction (and the same in ascending
// order); random point reads in one read transaction; a full cursor scan
// copying keys and values (commits, reads and scans in rounds, the engines
// taking turns); peak memory of the bulk load (each load runs in a child
// process of its own, so VmHWM is that load's alone).
#include <fcntl.h>
#include <lmdb.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/store.h"

namespace {

namespace vs = vesk::store;
using Clock = std::chrono::steady_clock;

// Length of a UUID in text form: 8-4-4-4-12 hex digits plus four hyphens. Every key has exactly
// this size.
constexpr size_t kKeySize = 36;
constexpr size_t kValueSize = 300;
// Puts per transaction in the bulk loads; the last batch may be shorter.
constexpr size_t kBatch = 1000;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void Die(const std::string& what) {
  std::fprintf(stderr, "bench-store: %s\n", what.c_str());
  std::exit(1);
}

// Any failed store status ends the process with the step's name, so no workload continues after an
// error.
void Check(const vs::Status& s, const char* what) {
  if (!s.ok()) Die(std::string(what) + ": " + s.ToString());
}

// The same for LMDB return codes, where 0 is success and mdb_strerror gives the text.
void CheckMdb(int rc, const char* what) {
  if (rc != 0) Die(std::string(what) + ": " + mdb_strerror(rc));
}

// N keys of 36 bytes back to back, and a pool that values are cut from.
struct Data {
  // n keys packed with no separators; key i starts at byte i*36.
  std::vector<char> keys;
  // 1 MiB of random bytes that the values are sliced from; values are not stored per key.
  std::vector<char> pool;
  size_t n = 0;

  std::string_view key(size_t i) const { return {keys.data() + i * kKeySize, kKeySize}; }
  // Values overlap and repeat. Key i's value starts at (i*7919) mod (pool size - 300); for
  // example, i = 1000 gives 7,919,000 mod 1,048,276 = 581,068. Subtracting 300 keeps every slice
  // inside the pool.
  std::string_view value(size_t i) const {
    return {pool.data() + (i * 7919) % (pool.size() - kValueSize), kValueSize};
  }
};

// The fixed seed 42 makes every call with the same n yield the same keys and pool. main relies on
// this to look up, in the parent, the random keys that a child process loaded.
Data MakeData(size_t n, bool ascending) {
  Data d;
  d.n = n;
  d.keys.resize(n * kKeySize);
  std::mt19937_64 rng(42);
  const char* hex = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    char* k = d.keys.data() + i * kKeySize;
    // Random lowercase hex digits, then hyphens at 8, 13, 18 and 23 and a '4' at 14, so each key
    // is shaped like a version-4 UUID.
    for (size_t j = 0; j < kKeySize; ++j) k[j] = hex[rng() & 15];
    k[8] = k[13] = k[18] = k[23] = '-';
    k[14] = '4';
  }
  // Sorts copies and writes them back, so ascending data holds the same keys as random data of the
  // same n. The pool draws from the generator only after all keys, so it is the same too.
  if (ascending) {
    std::vector<std::string> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = d.key(i);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < n; ++i) std::memcpy(d.keys.data() + i * kKeySize, sorted[i].data(), kKeySize);
  }
  d.pool.resize(1 << 20);
  for (char& c : d.pool) c = static_cast<char>(rng());
  return d;
}

// One engine behind the workloads.
class Engine {
 public:
  virtual ~Engine() = default;
  virtual const char* name() const = 0;
  // Puts keys [from, to) in one committed transaction.
  virtual void PutBatch(const Data& d, size_t from, size_t to) = 0;
  // Looks up every key in `order` in one read transaction; returns bytes seen.
  virtual uint64_t ReadAll(const Data& d, const std::vector<uint32_t>& order) = 0;
  // Walks everything with a cursor, copying keys and values into `sink`.
  virtual uint64_t Scan(std::vector<char>& sink) = 0;
  // Path of the engine's data file, whose size LoadInChild reports.
  virtual std::string file() const = 0;
};

class VeskEngine final : public Engine {
 public:
  // A single file, dir/vesk.db, with every key in bucket "b", which is created on open if missing.
  explicit VeskEngine(const std::string& dir) : path_(dir + "/vesk.db") {
    Check(vs::DB::Open(path_, {}, &db_), "open");
    Check(db_->Update([](vs::Tx& tx) { return tx.CreateBucketIfNotExists("b"); }), "bucket");
  }
  const char* name() const override { return "vesk"; }
  std::string file() const override { return path_; }

  // One Update per call. The first failing Put is returned, and Check then ends the process.
  void PutBatch(const Data& d, size_t from, size_t to) override {
    Check(db_->Update([&](vs::Tx& tx) {
            vs::Bucket* b = tx.GetBucket("b");
            for (size_t i = from; i < to; ++i) {
              if (vs::Status s = b->Put(d.key(i), d.value(i)); !s.ok()) return s;
            }
            return vs::Status::OK();
          }),
          "put");
  }

  // A missing key is fatal, so the lookup rate counts only hits. bytes sums the value sizes.
  uint64_t ReadAll(const Data& d, const std::vector<uint32_t>& order) override {
    uint64_t bytes = 0;
    Check(db_->View([&](vs::Tx& tx) {
            vs::Bucket* b = tx.GetBucket("b");
            for (uint32_t i : order) {
              auto v = b->Get(d.key(i));
              if (!v) Die("vesk: key missing");
              bytes += v->size();
            }
            return vs::Status::OK();
          }),
          "read");
    return bytes;
  }

  // Every pair is copied to the start of sink, over the previous one, so sink must hold at least
  // 36+300 bytes. Returns the total bytes copied.
  uint64_t Scan(std::vector<char>& sink) override {
    uint64_t bytes = 0;
    Check(db_->View([&](vs::Tx& tx) {
            vs::Cursor c = tx.GetBucket("b")->NewCursor();
            for (c.First(); c.Valid(); c.Next()) {
              std::memcpy(sink.data(), c.key().data(), c.key().size());
              std::memcpy(sink.data() + c.key().size(), c.value().data(), c.value().size());
              bytes += c.key().size() + c.value().size();
            }
            return vs::Status::OK();
          }),
          "scan");
    return bytes;
  }

 private:
  std::string path_;
  std::unique_ptr<vs::DB> db_;
};

class LmdbEngine final : public Engine {
 public:
  // The 16 GiB map size bounds the file. maxdbs is set because LMDB opens a named database such as
  // "b" only when maxdbs allows it. MDB_NOSUBDIR makes the path a file rather than a directory.
  explicit LmdbEngine(const std::string& dir) : path_(dir + "/lmdb.mdb") {
    CheckMdb(mdb_env_create(&env_), "mdb_env_create");
    CheckMdb(mdb_env_set_mapsize(env_, size_t{16} << 30), "mapsize");
    CheckMdb(mdb_env_set_maxdbs(env_, 4), "maxdbs");
    CheckMdb(mdb_env_open(env_, path_.c_str(), MDB_NOSUBDIR, 0600), "mdb_env_open");
    MDB_txn* txn;
    CheckMdb(mdb_txn_begin(env_, nullptr, 0, &txn), "begin");
    CheckMdb(mdb_dbi_open(txn, "b", MDB_CREATE, &dbi_), "dbi");
    CheckMdb(mdb_txn_commit(txn), "commit");
  }
  ~LmdbEngine() override { mdb_env_close(env_); }
  const char* name() const override { return "lmdb"; }
  std::string file() const override { return path_; }

  // One write transaction per call; flags 0 let a put overwrite an existing key. Any failing put
  // ends the process before the commit.
  void PutBatch(const Data& d, size_t from, size_t to) override {
    MDB_txn* txn;
    CheckMdb(mdb_txn_begin(env_, nullptr, 0, &txn), "begin");
    for (size_t i = from; i < to; ++i) {
      MDB_val k{kKeySize, const_cast<char*>(d.key(i).data())};
      MDB_val v{kValueSize, const_cast<char*>(d.value(i).data())};
      CheckMdb(mdb_put(txn, dbi_, &k, &v, 0), "put");
    }
    CheckMdb(mdb_txn_commit(txn), "commit");
  }

  // The read-only transaction is ended with abort, as LMDB finishes read transactions. A missing
  // key makes mdb_get return nonzero, which is fatal through CheckMdb.
  uint64_t ReadAll(const Data& d, const std::vector<uint32_t>& order) override {
    MDB_txn* txn;
    CheckMdb(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn), "begin");
    uint64_t bytes = 0;
    for (uint32_t i : order) {
      MDB_val k{kKeySize, const_cast<char*>(d.key(i).data())}, v;
      CheckMdb(mdb_get(txn, dbi_, &k, &v), "get");
      bytes += v.mv_size;
    }
    mdb_txn_abort(txn);
    return bytes;
  }

  // Copies into sink as VeskEngine::Scan does. The loop ends at the first nonzero code, which at
  // the end of the data is MDB_NOTFOUND.
  uint64_t Scan(std::vector<char>& sink) override {
    MDB_txn* txn;
    MDB_cursor* c;
    CheckMdb(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn), "begin");
    CheckMdb(mdb_cursor_open(txn, dbi_, &c), "cursor");
    MDB_val k, v;
    uint64_t bytes = 0;
    for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
      std::memcpy(sink.data(), k.mv_data, k.mv_size);
      std::memcpy(sink.data() + k.mv_size, v.mv_data, v.mv_size);
      bytes += k.mv_size + v.mv_size;
    }
    mdb_cursor_close(c);
    mdb_txn_abort(txn);
    return bytes;
  }

 private:
  std::string path_;
  MDB_env* env_ = nullptr;
  MDB_dbi dbi_ = 0;
};

// 0 selects vesk and any other value LMDB. The index is also the column order in Row.
std::unique_ptr<Engine> MakeEngine(int which, const std::string& dir) {
  if (which == 0) return std::make_unique<VeskEngine>(dir);
  return std::make_unique<LmdbEngine>(dir);
}

// Returns the number after the first line beginning with `field`; for example, "VmHWM:   123456
// kB" gives 123456, since strtoull skips the spaces and stops at the unit. Returns 0 when the file
// or the field is absent.
uint64_t ProcField(const char* file, const char* field) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return 0;
}

struct CpuTime {
  double user = 0;
  double system = 0;
};

// User and system CPU time of the whole process so far, in seconds.
CpuTime CpuNow() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {s(u.ru_utime), s(u.ru_stime)};
}

struct LoadResult {
  double seconds = 0;
  uint64_t base_kb = 0;  // RSS before the load (the benchmark's own data)
  uint64_t peak_kb = 0;  // VmHWM after the load
  // Size of the engine's file after the load, before it is closed.
  uint64_t file_bytes = 0;
  uint64_t written = 0;  // bytes passed to write calls during the load
  double cpu_seconds = 0;  // user and system time of the load
  double sys_seconds = 0;  // the system part of it: page cache, writeback, faults
};

// Bulk-loads in a child process so that its peak memory is the load's own.
LoadResult LoadInChild(int which, const std::string& dir, size_t n, bool ascending) {
  int fds[2];
  if (pipe(fds) != 0) Die("pipe");
  pid_t pid = fork();
  // The child builds its data after the fork, so that data is inside base_kb. It then loads in
  // kBatch-sized transactions; for example, n = 1,000,000 gives 1000 commits.
  if (pid == 0) {
    Data d = MakeData(n, ascending);
    LoadResult r;
    r.base_kb = ProcField("/proc/self/status", "VmRSS:");
    uint64_t written = ProcField("/proc/self/io", "wchar:");
    {
      auto e = MakeEngine(which, dir);
      CpuTime cpu0 = CpuNow();
      auto start = Clock::now();
      for (size_t i = 0; i < n; i += kBatch) e->PutBatch(d, i, std::min(n, i + kBatch));
      r.seconds = Seconds(start);
      CpuTime cpu1 = CpuNow();
      r.sys_seconds = cpu1.system - cpu0.system;
      r.cpu_seconds = cpu1.user - cpu0.user + r.sys_seconds;
      r.peak_kb = ProcField("/proc/self/status", "VmHWM:");
      // wchar counts the bytes this process passed to write calls, so the difference is the load's
      // own.
      r.written = ProcField("/proc/self/io", "wchar:") - written;
      r.file_bytes = std::filesystem::file_size(e->file());
    }
    // The raw bytes of LoadResult go through the pipe, which works because parent and child are
    // the same program and the struct holds only numbers. _exit skips the exit handlers and static
    // destructors inherited from the parent.
    if (write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
    _exit(0);
  }
  // The parent closes its write end, so if the child dies before writing, read sees end of file
  // and returns 0, which ends the bench.
  close(fds[1]);
  LoadResult r;
  if (read(fds[0], &r, sizeof r) != sizeof r) Die("child load failed");
  close(fds[0]);
  // Reaps the child. Its exit status is not read; the read above has already decided success.
  waitpid(pid, nullptr, 0);
  return r;
}

// Two 4 KiB pwrites each followed by fdatasync: what a commit costs at least.
double RawCommitsPerSecond(const std::string& dir, int commits) {
  std::filesystem::create_directories(dir);
  std::string path = dir + "/raw";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  std::vector<char> page(4096, 'r');
  (void)!pwrite(fd, page.data(), page.size(), 0);
  (void)!pwrite(fd, page.data(), page.size(), 4096);
  fdatasync(fd);
  auto start = Clock::now();
  // Each iteration is one counted commit: a 4 KiB write at offset 8192 and a sync, then a write at
  // offset 0 and a sync. page[0] changes every time, so each write carries new bytes. The setup
  // writes happen before the clock starts.
  for (int i = 0; i < commits; ++i) {
    page[0] = static_cast<char>(i);
    if (pwrite(fd, page.data(), page.size(), 8192) != 4096 || fdatasync(fd) != 0) Die("raw write");
    if (pwrite(fd, page.data(), page.size(), 0) != 4096 || fdatasync(fd) != 0) Die("raw write");
  }
  double s = Seconds(start);
  close(fd);
  std::filesystem::remove(path);
  return commits / s;
}

// Prints the ratio as vesk over lmdb whatever the unit, so on the bytes-written and CPU-time rows
// a lower ratio favours vesk.
void Row(const char* what, double vesk, double lmdb, const char* unit, const char* goal) {
  std::printf("%-34s %14.1f %14.1f %-10s %6.2fx   %s\n", what, vesk, lmdb, unit, vesk / lmdb, goal);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = std::filesystem::temp_directory_path() / "bench-store";
  size_t n = 1000000;
  int commits = 500;
  bool only_commits = false;
  // --only-commits takes no value, and the --i makes the loop advance by one. Other flags take the
  // next argument. A flag with no value ends parsing, and an unknown flag skips its value.
  for (int i = 1; i < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--only-commits") {
      only_commits = true;
      --i;
      continue;
    }
    if (i + 1 == argc) break;
    if (a == "--dir") dir = argv[i + 1];
    else if (a == "--keys") n = std::strtoull(argv[i + 1], nullptr, 10);
    else if (a == "--commits") commits = std::atoi(argv[i + 1]);
  }
  // Each engine gets its own subdirectory, such as dir/vesk, removed and recreated empty.
  auto fresh = [&](int which) {
    std::string d = dir + (which == 0 ? "/vesk" : "/lmdb");
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
  };
  std::printf("bench-store: %zu keys of %zu bytes, values of %zu bytes, in %s\n\n", n, kKeySize,
              kValueSize, dir.c_str());
  std::printf("%-34s %14s %14s %-10s %7s   %s\n", "workload", "vesk", "lmdb", "unit", "ratio", "goal");

  // 1. Single-put commits. The disk of a shared machine is noisy, so the
  // raw limit and the two engines take turns in rounds and add up.
  const int kRounds = 5;
  // The commits are split into 5 rounds, rounded down and at least 1 each. 500 gives 100 per
  // round; 7 gives 1, so only 5 commits are timed.
  int per_round = std::max(1, commits / kRounds);
  double raw_seconds = 0, single_seconds[2] = {0, 0};
  // One key per commit, so only the timed total of keys is made. The same keys go to both engines.
  Data small = MakeData(static_cast<size_t>(per_round * kRounds), false);
  std::unique_ptr<Engine> engines[2] = {MakeEngine(0, fresh(0)), MakeEngine(1, fresh(1))};
  for (int round = 0; round < kRounds; ++round) {
    // Turns the round's rate back into seconds so that the rounds add up.
    raw_seconds += per_round / RawCommitsPerSecond(dir, per_round);
    for (int which = 0; which < 2; ++which) {
      auto start = Clock::now();
      // Round r puts keys r*per_round up to (r+1)*per_round, one transaction each, into a store
      // that persists across the rounds.
      for (int i = round * per_round; i < (round + 1) * per_round; ++i) {
        engines[which]->PutBatch(small, static_cast<size_t>(i), static_cast<size_t>(i) + 1);
      }
      single_seconds[which] += Seconds(start);
    }
  }
  // Closed before fresh() below deletes their directories for the bulk loads.
  engines[0].reset();
  engines[1].reset();
  int total = per_round * kRounds;
  double raw = total / raw_seconds;
  Row("single-put commits", total / single_seconds[0], total / single_seconds[1], "commits/s", ">= 1.0x");
  // vesk's single-put rate as a share of the raw limit.
  std::printf("%-34s %14.1f %14s %-10s %6.2fx   %s\n", "  raw limit (2x pwrite+fdatasync)", raw, "",
              "commits/s", total / single_seconds[0] / raw, "vesk >= 0.75 of raw");
  if (only_commits) return 0;

  // 2 and 5. Bulk loads, ascending first, then random (kept for the reads).
  const double mb = static_cast<double>(n * (kKeySize + kValueSize)) / 1e6;
  LoadResult asc[2], rnd[2];
  for (int which = 0; which < 2; ++which) asc[which] = LoadInChild(which, fresh(which), n, true);
  Row("bulk load, ascending keys", mb / asc[0].seconds, mb / asc[1].seconds, "MB/s", "(reported)");
  // The random loads come last, so the directories hold random-key data when the readers below
  // open them without fresh().
  for (int which = 0; which < 2; ++which) rnd[which] = LoadInChild(which, fresh(which), n, false);
  Row("bulk load, random keys", mb / rnd[0].seconds, mb / rnd[1].seconds, "MB/s", ">= 0.7x");
  Row("  bytes written by the random load", rnd[0].written / 1e6, rnd[1].written / 1e6, "MB", "");
  Row("  CPU time of the random load", rnd[0].cpu_seconds, rnd[1].cpu_seconds, "s", "(the rest is waiting for the disk)");
  Row("    of which system time", rnd[0].sys_seconds, rnd[1].sys_seconds, "s", "");
  Row("  CPU time of the ascending load", asc[0].cpu_seconds, asc[1].cpu_seconds, "s", "");

  // 3 and 4. Reads over the random load.
  Data d = MakeData(n, false);
  // d uses the same seed, n and random order as the child load, so it holds exactly the loaded
  // keys. The shuffle with seed 7 then visits each of them once, in the same order for both
  // engines.
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
  std::vector<char> sink(kKeySize + kValueSize);
  std::unique_ptr<Engine> readers[2] = {MakeEngine(0, dir + "/vesk"), MakeEngine(1, dir + "/lmdb")};
  // One untimed pass of each workload per engine to fill the page cache.
  for (auto& e : readers) {  // warm the page cache
    e->ReadAll(d, order);
    e->Scan(sink);
  }
  // Like the commits, the engines take turns in rounds, so that a burst of
  // load from elsewhere falls on both.
  double read_seconds[2] = {0, 0}, scan_seconds[2] = {0, 0};
  uint64_t scanned[2] = {0, 0};
  for (int round = 0; round < kRounds; ++round) {
    for (int which = 0; which < 2; ++which) {
      auto start = Clock::now();
      readers[which]->ReadAll(d, order);
      read_seconds[which] += Seconds(start);
      start = Clock::now();
      scanned[which] += readers[which]->Scan(sink);
      scan_seconds[which] += Seconds(start);
    }
  }
  readers[0].reset();
  readers[1].reset();
  double lookups[2], scan[2];
  for (int which = 0; which < 2; ++which) {
    // Each ReadAll looks up all n keys, so the rate is n*rounds over the summed read seconds.
    lookups[which] = static_cast<double>(n) * kRounds / read_seconds[which];
    scan[which] = static_cast<double>(scanned[which]) / 1e6 / scan_seconds[which];
  }
  Row("random point reads", lookups[0], lookups[1], "lookups/s", ">= 0.7x");
  {
    // The same lookups, in the same order, against a sorted vector of views into d's keys, timed
    // over one pass.
    std::vector<std::string_view> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = d.key(i);
    std::sort(sorted.begin(), sorted.end());
    auto start = Clock::now();
    size_t found = 0;
    for (uint32_t i : order) found += std::binary_search(sorted.begin(), sorted.end(), d.key(i));
    double ceiling = static_cast<double>(found) / Seconds(start);
    std::printf("%-34s %14.1f %14s %-10s\n", "  ceiling: sorted vector search", ceiling, "", "lookups/s");
  }
  Row("full cursor scan", scan[0], scan[1], "MB/s", ">= 0.7x");
  {
    // The first memcpy faults in the destination pages, so the timed copy measures copying alone.
    std::vector<char> src(n * (kKeySize + kValueSize)), dst(src.size());
    std::memset(src.data(), 1, src.size());
    std::memcpy(dst.data(), src.data(), src.size());  // fault the pages in
    auto start = Clock::now();
    std::memcpy(dst.data(), src.data(), src.size());
    double ceiling = static_cast<double>(src.size()) / 1e6 / Seconds(start);
    std::printf("%-34s %14.1f %14s %-10s\n", "  ceiling: memcpy of the same bytes", ceiling, "", "MB/s");
  }

  std::printf("\npeak memory of the random bulk load (VmHWM, own process per engine):\n");
  for (int which = 0; which < 2; ++which) {
    const LoadResult& r = rnd[which];
    // The last figure is peak minus data minus file. For example, a 700 MiB peak with 400 MiB of
    // data and a 250 MiB file leaves 50 MiB, against the 64 MiB goal.
    double file_mib = static_cast<double>(r.file_bytes) / (1 << 20);
    double peak_mib = static_cast<double>(r.peak_kb) / 1024, base_mib = static_cast<double>(r.base_kb) / 1024;
    std::printf("  %-5s peak %8.1f MiB (benchmark data %6.1f MiB), file %8.1f MiB, peak - data - file %7.1f MiB  (goal <= 64)\n",
                which == 0 ? "vesk" : "lmdb", peak_mib, base_mib, file_mib, peak_mib - base_mib - file_mib);
  }
  // Removes the engines' directories and everything in them.
  std::filesystem::remove_all(dir);
  return 0;
}
