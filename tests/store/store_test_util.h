// Shared fixtures of the store tests: a scratch directory, runs of the tool,
// an Env that fails chosen writes or mappings past a budget, and short
// helpers for one-key transactions.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "store/check.h"
#include "store/env.h"
#include "store/store.h"

namespace vesk::store {

// GoogleTest shows a Status by its text.
inline void PrintTo(const Status& s, std::ostream* os) { *os << (s.ok() ? "OK" : s.ToString()); }

}  // namespace vesk::store

namespace vesk::store::testing {

// A value of an environment variable as a number, or `fallback`.
inline uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    do {
      path_ = std::filesystem::temp_directory_path() / ("vesk-store-" + std::to_string(rd()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::unique_ptr<DB> OpenOrDie(const std::string& path, Options options = {}) {
  std::unique_ptr<DB> db;
  Status s = DB::Open(path, options, &db);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return db;
}

inline Status PutOne(DB& db, std::string_view bucket, std::string_view key, std::string_view value) {
  return db.Update([&](Tx& tx) {
    Bucket* b = nullptr;
    if (Status s = tx.CreateBucketIfNotExists(bucket, &b); !s.ok()) return s;
    return b->Put(key, value);
  });
}

inline std::optional<std::string> GetOne(DB& db, std::string_view bucket, std::string_view key) {
  std::optional<std::string> out;
  Status s = db.View([&](Tx& tx) {
    if (Bucket* b = tx.GetBucket(bucket)) {
      if (auto v = b->Get(key)) out = std::string(*v);
    }
    return Status::OK();
  });
  EXPECT_TRUE(s.ok()) << s.ToString();
  return out;
}

// A committed state to change: bucket "b" with `keys` keys "k0", "k1", ...
// of 100 bytes "v" each, and an inline nested bucket "nested" with x=y.
inline Status BucketWithNested(Tx& tx, int keys) {
  Bucket* b = nullptr;
  if (Status s = tx.CreateBucket("b", &b); !s.ok()) return s;
  Bucket* n = nullptr;
  if (Status s = b->CreateBucket("nested", &n); !s.ok()) return s;
  if (Status s = n->Put("x", "y"); !s.ok()) return s;
  for (int i = 0; i < keys; ++i) {
    if (Status s = b->Put("k" + std::to_string(i), std::string(100, 'v')); !s.ok()) return s;
  }
  return Status::OK();
}

// Asserts that the checker finds no fault in the file.
inline void ExpectSound(const std::string& path, Env* env = nullptr) {
  CheckResult r;
  Status s = CheckFile(path, env, &r);
  ASSERT_TRUE(s.ok()) << s.ToString();
  std::string all;
  for (const std::string& f : r.faults) all += f + "\n";
  EXPECT_TRUE(r.faults.empty()) << all;
}

// Bytes of a file, and writing some of them back, for damaging files.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void PatchFile(const std::string& path, uint64_t offset, std::string_view bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A run of the built vesk-store tool: exit status (-1 when it did not exit,
// e.g. crashed) and standard output, with standard error after it when
// `with_errors` is set.
struct ToolRun {
  int code;
  std::string out;
};

inline ToolRun Tool(const std::string& args, bool with_errors = false) {
#ifdef _WIN32
  std::string cmd = std::string(VESK_STORE_TOOL) + " " + args + (with_errors ? " 2>&1" : " 2>NUL");
  FILE* p = _popen(cmd.c_str(), "rb");
#else
  std::string cmd = std::string(VESK_STORE_TOOL) + " " + args + (with_errors ? " 2>&1" : " 2>/dev/null");
  FILE* p = popen(cmd.c_str(), "r");
#endif
  ToolRun r{-1, {}};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
#ifdef _WIN32
  r.code = _pclose(p);  // the exit status itself
#else
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return r;
}

// An Env over the default one that fails the n-th operation that changes a
// file (write, sync, truncate, or the flush of a directory), counting from 1;
// a failing write may first write half of its bytes. With a map budget, it
// also fails a Map as the operating system does when the process has no room
// for it (NoRoomToMap) once the bytes mapped at once would exceed the budget:
// a mapping counts until its last owner lets go, so a growth counts the old
// mapping and the new one together. Other calls pass through.
class FaultEnv : public Env {
 public:
  uint64_t fail_at = 0;  // 0: never
  bool short_write = false;
  uint64_t ops = 0;  // changing operations seen so far
  uint64_t dir_syncs = 0;  // directory flushes that succeeded
  uint32_t page_size = 0;  // 0: the machine's
  uint64_t map_budget = 0;  // 0: no limit
  std::atomic<uint64_t> mapped{0};  // bytes of the live mappings made through this Env

  uint32_t PageSize() override { return page_size != 0 ? page_size : Env::Default()->PageSize(); }
  Status OpenFile(const std::string& path, bool read_only, uint32_t mode,
                  std::unique_ptr<File>* out) override {
    std::unique_ptr<File> f;
    if (Status s = Env::Default()->OpenFile(path, read_only, mode, &f); !s.ok()) return s;
    *out = std::make_unique<FaultFile>(this, std::move(f), path);
    return Status::OK();
  }
  Status SyncDir(const std::string& path) override {
    if (Fails()) return Status::IOError("injected directory sync failure");
    Status s = Env::Default()->SyncDir(path);
    if (s.ok()) ++dir_syncs;
    return s;
  }
  Status LockFile(const std::string& path, uint32_t mode, std::unique_ptr<FileLock>* out) override {
    return Env::Default()->LockFile(path, mode, out);
  }
  bool LockHeld(const std::string& path) override { return Env::Default()->LockHeld(path); }

 private:
  bool Fails() { return ++ops == fail_at; }

  // A mapping of the default Env, counted in `mapped` while it lives.
  class CountedMapping : public Mapping {
   public:
    CountedMapping(std::shared_ptr<const Mapping> base, std::atomic<uint64_t>* mapped)
        : Mapping(base->data(), base->size()), base_(std::move(base)), mapped_(mapped) {
      *mapped_ += size();
    }
    ~CountedMapping() override { *mapped_ -= size(); }

   private:
    std::shared_ptr<const Mapping> base_;
    std::atomic<uint64_t>* mapped_;
  };

  class FaultFile : public File {
   public:
    FaultFile(FaultEnv* env, std::unique_ptr<File> base, std::string path)
        : env_(env), base_(std::move(base)), path_(std::move(path)) {}
    Status Read(uint64_t offset, size_t n, void* dst, size_t* got) override {
      return base_->Read(offset, n, dst, got);
    }
    Status Write(uint64_t offset, std::span<const ConstBuffer> pieces) override {
      if (!env_->Fails()) return base_->Write(offset, pieces);
      if (env_->short_write && !pieces.empty()) {
        ConstBuffer half{pieces[0].data, (pieces[0].size + 1) / 2};
        (void)base_->Write(offset, {&half, 1});
      }
      return Status::IOError("injected write failure");
    }
    Status Sync() override { return env_->Fails() ? Status::IOError("injected sync failure") : base_->Sync(); }
    Status Size(uint64_t* size) override { return base_->Size(size); }
    Status Truncate(uint64_t size) override {
      return env_->Fails() ? Status::IOError("injected truncate failure") : base_->Truncate(size);
    }
    Status Map(uint64_t size, std::shared_ptr<const Mapping>* out) override {
      if (env_->map_budget != 0 && env_->mapped + size > env_->map_budget) return NoRoomToMap(path_, size);
      std::shared_ptr<const Mapping> m;
      if (Status s = base_->Map(size, &m); !s.ok()) return s;
      *out = std::make_shared<CountedMapping>(std::move(m), &env_->mapped);
      return Status::OK();
    }

   private:
    FaultEnv* env_;
    std::unique_ptr<File> base_;
    std::string path_;
  };
};

}  // namespace vesk::store::testing
