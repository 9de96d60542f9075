// An embedded transactional key-value store: one file of fixed-size pages
// holding a copy-on-write B+tree of named buckets (format.h).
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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/env.h"
#include "store/format.h"
#include "store/page.h"
#include "store/status.h"

namespace vesk::store {

class Bucket;
class Tx;

namespace internal {
class Node;
struct DBState;
struct WriteState;
}  // namespace internal

struct Options {
  Env* env = nullptr;  // nullptr: Env::Default()
  uint32_t file_mode = 0600;
  // Opens an existing file without the lock and without ever writing; only
  // read transactions are possible. For inspection tools.
  bool read_only = false;
};

// Walks one bucket in ascending key order. Does not allocate per entry.
class Cursor {
 public:
  bool Valid() const { return valid_; }
  std::string_view key() const { return cur_.key; }
  // Empty for a nested bucket.
  std::string_view value() const { return cur_.is_bucket() ? std::string_view() : cur_.value; }
  bool IsBucket() const { return cur_.is_bucket(); }

  void First();
  void Last();
  // To the first key not less than `key`.
  void Seek(std::string_view key);
  void Next();
  void Prev();

 private:
  friend class Bucket;
  // Room for the path of any tree short of a huge one, taken at once.
  explicit Cursor(Bucket* bucket) : bucket_(bucket) { stack_.reserve(8); }

  // One level of the path from the bucket root: a page, or its node when the
  // write transaction has changed it.
  struct Ref {
    internal::PageRef page;
    internal::Node* node = nullptr;
    uint32_t index = 0;
    uint32_t count() const;
    bool is_leaf() const;
  };

  void Reset(bool forward);  // before positioning anew
  bool Push(uint64_t pgid, bool at_end);  // false on damage
  bool Descend(bool to_last);
  bool Search(std::string_view key, uint64_t pgid);
  // Positions on `key` or where it would be inserted, without moving on to
  // the next leaf, so that LeafNode finds the leaf for a change.
  bool SeekInLeaf(std::string_view key);
  bool Elem(const Ref& r, internal::Elem* out);
  void Settle(bool forward);  // skips empty leaves, loads the current entry
  void Step(bool forward);
  void Invalidate() {
    valid_ = false;
    cur_ = {};
  }
  // The leaf node under the cursor, created from its page when needed, and
  // the cursor's index in it.
  internal::Node* LeafNode();
  uint32_t leaf_index() const { return stack_.back().index; }

  Bucket* bucket_;
  std::vector<Ref> stack_;
  internal::Elem cur_;
  bool valid_ = false;
  // Pages entered since the cursor was positioned or turned round; a walk in
  // one direction enters each page of a sound tree at most once.
  uint64_t visits_ = 0;
  bool forward_ = true;
};

class Bucket {
 public:
  // nullopt when missing or when the key names a nested bucket.
  std::optional<std::string_view> Get(std::string_view key) const;
  Status Put(std::string_view key, std::string_view value);
  // Deleting a missing key succeeds.
  Status Delete(std::string_view key);

  // Nested buckets. The pointer stays valid until the transaction ends; after
  // the bucket is deleted its operations fail with "bucket not found".
  Bucket* GetBucket(std::string_view name);
  Status CreateBucket(std::string_view name, Bucket** out = nullptr);
  Status CreateBucketIfNotExists(std::string_view name, Bucket** out = nullptr);
  Status DeleteBucket(std::string_view name);

  Cursor NewCursor() { return Cursor(this); }
  // Entries of this bucket; a nested bucket counts as one key.
  uint64_t KeyCount() const;
  bool writable() const;

 private:
  friend class Cursor;
  friend class Tx;
  friend class internal::Node;

  // One page of the tree, for VisitPages.
  struct PageVisit {
    uint64_t pgid;
    uint64_t pages;  // the page and its overflow
    bool is_leaf;
    uint64_t count;  // elements
  };

  Bucket(Tx* tx, format::BucketHeader header, internal::PageRef inline_page, size_t depth);

  // The page or node for pgid; false on damage (recorded in the tx).
  bool PageNode(uint64_t pgid, internal::PageRef* page, internal::Node** node);
  // The node for pgid, created from its page on first use.
  internal::Node* NodeFor(uint64_t pgid, internal::Node* parent);
  Status CheckWrite() const;
  Status SeekExact(std::string_view key, Cursor* c, bool* found);
  bool FindInPages(std::string_view key, internal::Elem* out);
  bool Damaged(const internal::PageRef& p, uint32_t index);  // records; false
  bool TooDeep(uint64_t pgid);                                // records; false
  bool ReachedTwice(uint64_t pgid);                           // records; false
  // Counts one more page entered by a walk; false (recorded) past the pages
  // the file has, since such a walk reaches some page more than once.
  bool CountVisit(uint64_t* visits);
  Status OpenChild(std::string_view name, std::string_view value, Bucket** out);
  Status DeleteContents();
  bool FreePages();
  // Calls fn for every page of the subtree at pgid, `depth` levels below the
  // bucket root counting from 1; false on damage (recorded in the tx).
  // Fn: void(const PageVisit&).
  template <class Fn>
  bool VisitPages(uint64_t pgid, size_t depth, uint64_t* visits, Fn& fn);

  // Commit steps.
  void Rebalance();
  Status Spill();
  bool Inlineable() const;
  std::string_view InlineImage();

  Tx* tx_;
  format::BucketHeader header_;
  internal::PageRef inline_page_;  // the root page of an inline bucket (header_.root == 0)
  size_t depth_;                   // nesting: 0 for the top level of the file, 1 for its buckets
  bool deleted_ = false;
  internal::Node* root_node_ = nullptr;
  std::unordered_map<uint64_t, internal::Node*> nodes_;  // changed pages of a write tx
  std::map<std::string, std::unique_ptr<Bucket>, std::less<>> children_;
};

class Tx {
 public:
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;
  ~Tx();  // rolls back if still open

  bool writable() const { return writable_; }
  // The transaction number: the committed one a reader sees, or the one a
  // writer will commit.
  uint64_t id() const { return meta_.txid; }

  // Top-level buckets; nullptr when missing.
  Bucket* GetBucket(std::string_view name) { return root_.GetBucket(name); }
  Status CreateBucket(std::string_view name, Bucket** out = nullptr) {
    return root_.CreateBucket(name, out);
  }
  Status CreateBucketIfNotExists(std::string_view name, Bucket** out = nullptr) {
    return root_.CreateBucketIfNotExists(name, out);
  }
  Status DeleteBucket(std::string_view name) { return root_.DeleteBucket(name); }
  // Walks the names of the top-level buckets.
  Cursor NewCursor() { return root_.NewCursor(); }

  Status Commit();
  Status Rollback();
  // The first damage met while reading, else OK.
  const Status& status() const { return error_; }

 private:
  friend class Bucket;
  friend class Cursor;
  friend class DB;
  friend class internal::Node;

  Tx(std::shared_ptr<internal::DBState> db, bool writable, const format::Meta& meta,
     std::shared_ptr<const Mapping> map);

  bool Page(uint64_t pgid, internal::PageRef* out);
  void Damaged(Status s);
  bool usable() const { return !closed_; }
  uint32_t page_size() const { return static_cast<uint32_t>(space_.page_size); }
  internal::Node* NewNode(Bucket* bucket, bool is_leaf);
  std::string_view Save(std::string_view bytes);
  uint8_t* Allocate(uint64_t size, uint64_t* pgid, uint32_t* overflow);
  void Free(uint64_t pgid, uint32_t overflow);
  Status WriteChanges();
  Status WriteFreelist();
  Status GrowFile(std::shared_ptr<const Mapping>* grown);
  Status WritePages();
  Status WriteMeta();
  void End(bool committed, std::shared_ptr<const Mapping> grown);

  std::shared_ptr<internal::DBState> db_;
  std::shared_ptr<const Mapping> map_;  // keeps every page this tx reads mapped
  internal::PageSpace space_;
  format::Meta meta_;
  bool writable_;
  bool closed_ = false;
  Status error_;
  Bucket root_;
  std::vector<std::unique_ptr<Bucket>> retired_;  // deleted buckets, kept for their pointers
  std::unique_ptr<internal::WriteState> w_;       // writers only
};

class DB {
 public:
  // Opens or creates the file at `path`, waiting for as long as another
  // holder has it open.
  static Status Open(const std::string& path, const Options& options, std::unique_ptr<DB>* out);
  DB(const DB&) = delete;
  DB& operator=(const DB&) = delete;
  ~DB();  // closes

  // Waits for a running write transaction, then unmaps, unlocks and removes
  // the lock file. Read transactions still open keep their snapshot.
  Status Close();
  // A second writer waits until the first ends. Never call with writable set
  // while this thread holds a write transaction.
  Status Begin(bool writable, std::unique_ptr<Tx>* out);
  // Runs fn in a read transaction, always rolled back.
  Status View(const std::function<Status(Tx&)>& fn);
  // Runs fn in a write transaction, committed when fn returns OK.
  Status Update(const std::function<Status(Tx&)>& fn);

  const std::string& path() const { return path_; }
  uint32_t page_size() const;

 private:
  DB(std::string path, std::shared_ptr<internal::DBState> state)
      : path_(std::move(path)), state_(std::move(state)) {}

  std::string path_;
  std::shared_ptr<internal::DBState> state_;
};

}  // namespace vesk::store
