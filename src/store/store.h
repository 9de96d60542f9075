// An embedded transactional key-value store: one file of fixed-size pages
// holding a copy-on-write B+tree of named buckets. This is the whole of what
// the rest of the service sees of it; the engine behind these interfaces
// lives in the private headers of src/store.
//
// Threads: any number of read transactions run beside one write transaction;
// a second Begin(true) waits until the running writer ends. A Tx, and the
// buckets and cursors taken from it, belong to one thread at a time.
//
// Lifetimes: Buckets are owned by their transaction. Keys and values handed
// out by Get and by cursors are views into the file mapping or into memory of
// the transaction; they stay valid until the transaction ends (commit,
// rollback or destruction), even across later changes of the bucket. A
// cursor is positioned again (First, Last, Seek) after its bucket changed.
//
// Damage: a read that meets a page not following the format does not
// continue; Get then answers nullopt, the cursor becomes invalid, and
// Tx::status() names the damage. A write transaction that met damage refuses
// to commit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/status.h"

namespace vesk::store {

// The file interface (store/env.h); only a caller that brings its own, to
// count or fail file operations, needs its definition.
class Env;

namespace internal {
class BucketImpl;
class CursorImpl;
}  // namespace internal

struct Options {
  Env* env = nullptr;  // nullptr: the POSIX file interface
  uint32_t file_mode = 0600;
  // Opens an existing file without the lock and without ever writing; only
  // read transactions are possible. For inspection tools.
  bool read_only = false;
};

// Walks one bucket in ascending key order. Does not allocate per entry: the
// current entry is kept here, so that reading it costs no call.
class Cursor {
 public:
  Cursor(Cursor&&) noexcept;
  Cursor& operator=(Cursor&&) noexcept;
  ~Cursor();

  bool Valid() const { return valid_; }
  std::string_view key() const { return key_; }
  // Empty for a nested bucket.
  std::string_view value() const { return value_; }
  bool IsBucket() const { return is_bucket_; }

  void First();
  void Last();
  // To the first key not less than `key`.
  void Seek(std::string_view key);
  void Next();
  void Prev();

 private:
  friend class internal::BucketImpl;
  explicit Cursor(std::unique_ptr<internal::CursorImpl> impl);
  void Load();  // takes the current entry from the engine's cursor

  std::unique_ptr<internal::CursorImpl> impl_;
  std::string_view key_;
  std::string_view value_;
  bool valid_ = false;
  bool is_bucket_ = false;
};

class Bucket {
 public:
  // nullopt when missing or when the key names a nested bucket.
  virtual std::optional<std::string_view> Get(std::string_view key) const = 0;
  virtual Status Put(std::string_view key, std::string_view value) = 0;
  // Deleting a missing key succeeds.
  virtual Status Delete(std::string_view key) = 0;

  // Nested buckets. The pointer stays valid until the transaction ends; after
  // the bucket is deleted its operations fail with "bucket not found".
  virtual Bucket* GetBucket(std::string_view name) = 0;
  virtual Status CreateBucket(std::string_view name, Bucket** out = nullptr) = 0;
  virtual Status CreateBucketIfNotExists(std::string_view name, Bucket** out = nullptr) = 0;
  virtual Status DeleteBucket(std::string_view name) = 0;

  virtual Cursor NewCursor() = 0;
  // Entries of this bucket; a nested bucket counts as one key.
  virtual uint64_t KeyCount() const = 0;
  virtual bool writable() const = 0;

 protected:
  Bucket() = default;
  Bucket(const Bucket&) = delete;
  Bucket& operator=(const Bucket&) = delete;
  ~Bucket() = default;  // owned by its transaction, never deleted through this
};

class Tx {
 public:
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;
  virtual ~Tx() = default;  // rolls back if still open

  virtual bool writable() const = 0;
  // The transaction number: the committed one a reader sees, or the one a
  // writer will commit. A writer that changes nothing commits without
  // writing or flushing, like a rollback, and the next writer takes its
  // number: one number always names one state.
  virtual uint64_t id() const = 0;

  // Top-level buckets; nullptr when missing.
  virtual Bucket* GetBucket(std::string_view name) = 0;
  virtual Status CreateBucket(std::string_view name, Bucket** out = nullptr) = 0;
  virtual Status CreateBucketIfNotExists(std::string_view name, Bucket** out = nullptr) = 0;
  virtual Status DeleteBucket(std::string_view name) = 0;
  // Walks the names of the top-level buckets.
  virtual Cursor NewCursor() = 0;

  // For a load in key order, such as a compaction: the pages this writer's
  // commit splits are filled whole instead of half, so the load takes about
  // half the pages; keys put between their keys later split them again.
  // TxNotWritable in a read transaction.
  virtual Status FillPagesWhole() = 0;

  virtual Status Commit() = 0;
  virtual Status Rollback() = 0;
  // The first damage met while reading, else OK.
  virtual const Status& status() const = 0;

 protected:
  Tx() = default;
};

class DB {
 public:
  // Opens or creates the file at `path`, waiting for as long as another
  // holder has it open.
  static Status Open(const std::string& path, const Options& options, std::unique_ptr<DB>* out);
  DB(const DB&) = delete;
  DB& operator=(const DB&) = delete;
  virtual ~DB() = default;  // closes

  // Waits for a running write transaction, then unmaps, unlocks and removes
  // the lock file. Read transactions still open keep their snapshot.
  virtual Status Close() = 0;
  // A second writer waits until the first ends. Never call with writable set
  // while this thread holds a write transaction.
  virtual Status Begin(bool writable, std::unique_ptr<Tx>* out) = 0;
  // Runs fn in a read transaction, always rolled back.
  Status View(const std::function<Status(Tx&)>& fn);
  // Runs fn in a write transaction, committed when fn returns OK.
  Status Update(const std::function<Status(Tx&)>& fn);

  virtual const std::string& path() const = 0;
  virtual uint32_t page_size() const = 0;

  // The file as of the last commit, for monitoring.
  struct Usage {
    uint64_t file_bytes = 0;
    uint64_t pages = 0;       // below the high-water mark, free ones included
    uint64_t free_pages = 0;  // free, or freed and still seen by a reader
  };
  virtual Usage usage() const = 0;

 protected:
  DB() = default;
};

}  // namespace vesk::store
