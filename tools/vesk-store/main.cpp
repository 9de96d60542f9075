// vesk-store: checks, dumps, measures and compacts store files for operators.
//
// The tool never takes the lock of a file it reads, so it never waits for the
// running service; when the service holds the file it says so on standard
// error and reads anyway, and a commit made meanwhile may then show up as
// faults or a mixed state. Compacting is refused for a file the service
// holds, since its copy would be taken from such a state.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "compact.h"
#include "json_text.h"
#include "store/check.h"
#include "store/env.h"
#include "store/store.h"

namespace vesk::store::tool {
namespace {

constexpr const char* kUsage =
    "usage: vesk-store check FILE        verify every invariant of the file format\n"
    "       vesk-store dump FILE [BUCKET] print buckets, keys and values as JSON\n"
    "       vesk-store stats FILE         page counts, fill ratio and free pages\n"
    "       vesk-store compact SOURCE TARGET  write a compacted copy of a file no process has open\n";

// Puts of a compaction committed together: bounds the memory of its write
// transaction while keeping commits, each flushed to disk, few.
constexpr uint64_t kCompactBatchBytes = 32ull << 20;

int Fail(std::string_view what) {
  std::fprintf(stderr, "vesk-store: %.*s\n", static_cast<int>(what.size()), what.data());
  return 2;
}

void WarnIfInUse(const std::string& path) {
  if (Env::Default()->LockHeld(path + ".lock")) {
    std::fprintf(stderr,
                 "vesk-store: %s is open in another process; reading without its lock, "
                 "a commit in progress may show as faults\n",
                 path.c_str());
  }
}

int CompactFailed(const std::string& what) {
  std::fprintf(stderr, "vesk-store: compact: %s\n", what.c_str());
  return 1;
}

int RunCompact(const std::string& source, const std::string& target) {
  if (Env::Default()->LockHeld(source + ".lock")) {
    return CompactFailed(source + " is open in another process; stop the service first");
  }
  std::error_code ec;
  if (std::filesystem::exists(target, ec) || ec) {
    return CompactFailed(target + " exists; the copy goes to a new file only");
  }
  if (Status s = tool::Compact(source, target, kCompactBatchBytes); !s.ok()) {
    std::filesystem::remove(target, ec);  // nobody else's: it did not exist
    return CompactFailed("cannot copy " + source + " to " + target + ": " + std::string(s.message()));
  }
  auto size = [](const std::string& p) {
    std::error_code e;
    return static_cast<unsigned long long>(std::filesystem::file_size(p, e));
  };
  std::printf("compacted %s (%llu bytes) into %s (%llu bytes)\n", source.c_str(), size(source), target.c_str(),
              size(target));
  return 0;
}

int Check(const std::string& path) {
  CheckResult r;
  if (Status s = CheckFile(path, nullptr, &r); !s.ok()) return Fail(s.message());
  if (r.faults.empty()) {
    std::puts("ok");
    return 0;
  }
  for (const std::string& f : r.faults) std::puts(f.c_str());
  return 1;
}

int Stats(const std::string& path) {
  CheckResult r;
  if (Status s = CheckFile(path, nullptr, &r); !s.ok()) return Fail(s.message());
  const FileStats& st = r.stats;
  auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
  std::printf("file         %s\n", path.c_str());
  std::printf("page size    %u\n", st.page_size);
  std::printf("file size    %llu bytes\n", u(st.file_size));
  std::printf("txid         %llu\n", u(st.txid));
  std::printf("pgid         %llu\n", u(st.pgid));
  std::printf("pages        meta 2, freelist %llu, branch %llu, leaf %llu, overflow %llu, free %llu\n",
              u(st.freelist_pages), u(st.branch_pages), u(st.leaf_pages), u(st.overflow_pages),
              u(st.free_pages));
  std::printf("fill ratio   %.3f (%llu bytes used on branch and leaf pages)\n", st.fill_ratio(),
              u(st.used_bytes));
  std::printf("buckets      %llu (%llu inline)\n", u(st.buckets), u(st.inline_buckets));
  std::printf("keys         %llu\n", u(st.keys));
  if (!r.faults.empty()) std::printf("faults       %zu (see: vesk-store check)\n", r.faults.size());
  return r.faults.empty() ? 0 : 1;
}

// Writes JSON in large pieces; a catalog can hold hundreds of megabytes.
class Out {
 public:
  ~Out() { Flush(); }
  std::string& buf() {
    if (buf_.size() > (1u << 20)) Flush();
    return buf_;
  }
  void Flush() {
    std::fwrite(buf_.data(), 1, buf_.size(), stdout);
    buf_.clear();
  }

 private:
  std::string buf_;
};

// Writes the entries under cursor `c` as one JSON object; `nested` opens the
// bucket of an entry that is one. The store bounds how deep buckets nest.
Status DumpEntries(Tx& tx, Cursor c, const std::function<Bucket*(std::string_view)>& nested, int depth,
                   Out& out) {
  std::string indent(2 * static_cast<size_t>(depth + 1), ' ');
  out.buf() += "{";
  bool first = true;
  for (c.First(); c.Valid(); c.Next()) {
    out.buf() += first ? "\n" : ",\n";
    first = false;
    out.buf() += indent;
    AppendJsonString(&out.buf(), c.key());
    out.buf() += ": ";
    if (!c.IsBucket()) {
      AppendJsonString(&out.buf(), c.value());
      continue;
    }
    Bucket* b = nested(c.key());
    if (b == nullptr) {
      // A damaged page can hide a listed bucket from a lookup by its name.
      if (!tx.status().ok()) return tx.status();
      return Status::Corruption("bucket \"" + std::string(c.key()) + "\" is listed but not found by its name");
    }
    auto open = [b](std::string_view k) { return b->GetBucket(k); };
    if (Status s = DumpEntries(tx, b->NewCursor(), open, depth + 1, out); !s.ok()) return s;
  }
  if (!first) {
    out.buf() += '\n';
    out.buf().append(2 * static_cast<size_t>(depth), ' ');
  }
  out.buf() += "}";
  return tx.status();
}

int Dump(const std::string& path, const char* bucket) {
  Options o;
  o.read_only = true;
  std::unique_ptr<DB> db;
  if (Status s = DB::Open(path, o, &db); !s.ok()) return Fail(s.message());
  Status s = db->View([&](Tx& tx) {
    Out out;
    Status dumped;
    if (bucket == nullptr) {
      dumped = DumpEntries(tx, tx.NewCursor(), [&](std::string_view k) { return tx.GetBucket(k); }, 0, out);
    } else {
      Bucket* b = tx.GetBucket(bucket);
      if (b == nullptr) return tx.status().ok() ? Status::BucketNotFound() : tx.status();
      dumped = DumpEntries(tx, b->NewCursor(), [b](std::string_view k) { return b->GetBucket(k); }, 0, out);
    }
    out.buf() += "\n";
    return dumped;
  });
  if (!s.ok()) return Fail(s.message());
  return 0;
}

}  // namespace
}  // namespace vesk::store::tool

int main(int argc, char** argv) {
#ifdef _WIN32
  // The same bytes as on Linux: no carriage return before each line break.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  using namespace vesk::store::tool;
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string cmd = argv[1], path = argv[2];
  if (cmd == "compact" && argc == 4) return RunCompact(path, argv[3]);
  WarnIfInUse(path);
  if (cmd == "check" && argc == 3) return Check(path);
  if (cmd == "stats" && argc == 3) return Stats(path);
  if (cmd == "dump" && argc <= 4) return Dump(path, argc == 4 ? argv[3] : nullptr);
  std::fputs(kUsage, stderr);
  return 2;
}
