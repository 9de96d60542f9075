// bench-growth: the largest store file this process can grow, map and commit.
//
//   bench-growth [--cap BYTES] [--value BYTES] [--dir DIR]
//
// Grows one file commit by commit, each putting one value (16 MiB by
// default) under a new key of one bucket, until a commit fails or the file
// reaches the cap (8 GiB by default; sizes take a K, M or G suffix). Then it
// makes one small commit (a new bucket), closes the file, reopens it, reads
// every committed value back and runs the checker. It prints the largest file
// committed and what stopped the growth, and exits 0 only when every
// committed value came back and the file checks clean.
//
// Only the store's public interface and the standard library, so that the
// Windows editions build it too (run it under each of them to measure that
// edition's limit). The file lies in a new directory inside --dir (by
// default the system's temporary directory), removed at the end.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "store/check.h"
#include "store/store.h"

namespace {

namespace fs = std::filesystem;
namespace vs = vesk::store;

constexpr uint64_t kMiB = 1 << 20;
constexpr std::string_view kBucket = "growth";

// "8G", "16M", "4096K" or a number of bytes; 0 when it is none of these.
uint64_t ParseSize(std::string_view text) {
  char* end = nullptr;
  const std::string s(text);
  uint64_t n = std::strtoull(s.c_str(), &end, 10);
  if (end == s.c_str()) return 0;
  std::string_view unit(end);
  if (unit == "K") return n << 10;
  if (unit == "M") return n << 20;
  if (unit == "G") return n << 30;
  return unit.empty() ? n : 0;
}

std::string Key(uint64_t i) {
  char key[24];
  std::snprintf(key, sizeof key, "v%012" PRIu64, i);
  return key;
}

// The value of commit i: its number, then a byte that follows from it.
void FillValue(uint64_t i, std::string* value) {
  value->assign(value->size(), static_cast<char>(i * 37 + 11));
  const std::string tag = Key(i);
  value->replace(0, tag.size(), tag);
}

struct Args {
  uint64_t cap = uint64_t{8} << 30;
  uint64_t value = 16 * kMiB;
  fs::path dir;  // where the file's own directory is made
};

bool ParseArgs(int argc, char** argv, Args* out) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view flag = argv[i];
    if (flag == "--cap") {
      out->cap = ParseSize(argv[i + 1]);
    } else if (flag == "--value") {
      out->value = ParseSize(argv[i + 1]);
    } else if (flag == "--dir") {
      out->dir = argv[i + 1];
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && out->cap > 0 && out->value >= Key(0).size();
}

// Reads every committed value back from a reopened file: false, with the
// reason printed, when any is missing or wrong.
bool ReadBack(const std::string& path, uint64_t commits, uint64_t value_size) {
  std::unique_ptr<vs::DB> db;
  if (vs::Status s = vs::DB::Open(path, {}, &db); !s.ok()) {
    std::printf("reopen failed: %s\n", s.ToString().c_str());
    return false;
  }
  uint64_t bad = 0, keys = 0;
  std::string expect(value_size, '\0');
  vs::Status s = db->View([&](vs::Tx& tx) {
    vs::Bucket* b = tx.GetBucket(kBucket);
    if (b == nullptr) return vs::Status::BucketNotFound();
    keys = b->KeyCount();
    for (uint64_t i = 0; i < commits; ++i) {
      FillValue(i, &expect);
      if (b->Get(Key(i)) != std::string_view(expect)) ++bad;
    }
    return tx.status();
  });
  std::printf("reopened: %" PRIu64 " keys, %" PRIu64 " of %" PRIu64 " committed values wrong or missing%s%s\n", keys,
              bad, commits, s.ok() ? "" : "; ", s.ToString().c_str());
  return s.ok() && bad == 0 && keys == commits;
}

bool Check(const std::string& path) {
  vs::CheckResult r;
  vs::Status s = vs::CheckFile(path, nullptr, &r);
  if (!s.ok()) {
    std::printf("checker could not read the file: %s\n", s.ToString().c_str());
    return false;
  }
  for (const std::string& f : r.faults) std::printf("checker: %s\n", f.c_str());
  std::printf("checker: %s\n", r.faults.empty() ? "sound" : "faults found");
  return r.faults.empty();
}

// Grows, then reads back and checks the file at `path`; true when sound.
bool Run(const Args& args, const std::string& path) {
  std::unique_ptr<vs::DB> db;
  if (vs::Status s = vs::DB::Open(path, {}, &db); !s.ok()) {
    std::printf("open failed: %s\n", s.ToString().c_str());
    return false;
  }
  uint64_t commits = 0, largest = 0;
  vs::Status stop;
  std::string value(args.value, '\0');
  while (db->usage().file_bytes < args.cap) {
    FillValue(commits, &value);
    stop = db->Update([&](vs::Tx& tx) {
      vs::Bucket* b = nullptr;
      if (vs::Status s = tx.CreateBucketIfNotExists(kBucket, &b); !s.ok()) return s;
      return b->Put(Key(commits), value);
    });
    if (!stop.ok()) break;
    ++commits;
    if (db->usage().file_bytes != largest) {
      largest = db->usage().file_bytes;
      std::printf("  %6" PRIu64 " MiB after %" PRIu64 " commits\n", largest / kMiB, commits);
      std::fflush(stdout);
    }
  }
  value = {};
  // A small commit that fits in the file as it is still goes through.
  vs::Status small = db->Update([](vs::Tx& tx) { return tx.CreateBucketIfNotExists("small"); });
  vs::Status closed = db->Close();
  db.reset();

  std::printf("largest file committed: %" PRIu64 " bytes (%" PRIu64 " MiB), %" PRIu64 " commits of %" PRIu64
              " bytes\n",
              largest, largest / kMiB, commits, args.value);
  if (stop.ok()) {
    std::printf("stopped at the cap of %" PRIu64 " bytes\n", args.cap);
  } else {
    std::printf("stopped by the failed commit %" PRIu64 ": %s\n", commits + 1, stop.ToString().c_str());
  }
  std::printf("small commit after the growth: %s\n", small.ok() ? "ok" : small.ToString().c_str());
  if (!closed.ok()) std::printf("close failed: %s\n", closed.ToString().c_str());
  bool sound = small.ok() && closed.ok() && ReadBack(path, commits, args.value);
  return Check(path) && sound;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, &args)) {
    std::fprintf(stderr, "usage: bench-growth [--cap BYTES] [--value BYTES] [--dir DIR]  (sizes may end in K, M or G)\n");
    return 2;
  }
  // A directory of its own, so that removing it removes nothing else.
  std::error_code ec;
  const fs::path base = args.dir.empty() ? fs::temp_directory_path() : args.dir;
  fs::path dir;
  std::random_device rd;
  do {
    dir = base / ("vesk-growth-" + std::to_string(rd()));
  } while (!fs::create_directory(dir, ec) && !ec);
  if (ec) {
    std::printf("cannot create a directory in %s: %s\n", base.string().c_str(), ec.message().c_str());
    return 1;
  }
  const std::string path = (dir / "growth.db").string();
  std::printf("growing %s by %" PRIu64 " MiB values, up to %" PRIu64 " MiB, in a %d-bit process\n", path.c_str(),
              args.value / kMiB, args.cap / kMiB, static_cast<int>(sizeof(void*) * 8));
  const bool sound = Run(args, path);
  fs::remove_all(dir, ec);
  return sound ? 0 : 1;
}
