// The engine behind the interfaces of store.h: the classes that hold a
// transaction's pages and changed nodes. Private to src/store; the rest of
// the service sees only store.h.
#pragma once

#include <cstdint>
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
#include "store/store.h"

namespace vesk::store::internal {

class BucketImpl;
class TxImpl;
class Node;
struct DBState;
struct WriteState;

// The walk behind Cursor. The engine's own changes use it on the stack,
// without the public Cursor's allocation.
class CursorImpl {
 public:
  // Room for the path of any tree short of a huge one, taken at once.
  explicit CursorImpl(BucketImpl* bucket) : bucket_(bucket) { stack_.reserve(8); }

  // The operations of Cursor (store.h).
  bool Valid() const { return valid_; }
  std::string_view key() const { return cur_.key; }
  std::string_view value() const { return cur_.is_bucket() ? std::string_view() : cur_.value; }
  bool IsBucket() const { return cur_.is_bucket(); }
  void First();
  void Last();
  void Seek(std::string_view key);
  void Next();
  void Prev();

 private:
  friend class BucketImpl;

  // One level of the path from the bucket root: a page, or its node when the
  // write transaction has changed it.
  struct Ref {
    PageRef page;
    Node* node = nullptr;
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
  Node* LeafNode();
  uint32_t leaf_index() const { return stack_.back().index; }

  BucketImpl* bucket_;
  std::vector<Ref> stack_;
  internal::Elem cur_;
  bool valid_ = false;
  // Pages entered since the cursor was positioned or turned round; a walk in
  // one direction enters each page of a sound tree at most once.
  uint64_t visits_ = 0;
  bool forward_ = true;
};

// The operations are those of Bucket (store.h).
class BucketImpl final : public Bucket {
 public:
  std::optional<std::string_view> Get(std::string_view key) const override;
  Status Put(std::string_view key, std::string_view value) override;
  Status Delete(std::string_view key) override;

  BucketImpl* GetBucket(std::string_view name) override;
  Status CreateBucket(std::string_view name, Bucket** out) override;
  Status CreateBucketIfNotExists(std::string_view name, Bucket** out) override;
  Status DeleteBucket(std::string_view name) override;

  Cursor NewCursor() override;
  uint64_t KeyCount() const override;
  bool writable() const override;

 private:
  friend class CursorImpl;
  friend class TxImpl;
  friend class Node;

  // One page of the tree, for VisitPages.
  struct PageVisit {
    uint64_t pgid;
    uint64_t pages;  // the page and its overflow
    bool is_leaf;
    uint64_t count;  // elements
  };

  BucketImpl(TxImpl* tx, format::BucketHeader header, PageRef inline_page, size_t depth);

  // The page or node for pgid; false on damage (recorded in the tx).
  bool PageNode(uint64_t pgid, PageRef* page, Node** node);
  // The node for pgid, created from its page on first use.
  Node* NodeFor(uint64_t pgid, Node* parent);
  Status CheckWrite() const;
  Status SeekExact(std::string_view key, CursorImpl* c, bool* found);
  bool FindInPages(std::string_view key, Elem* out);
  bool Damaged(const PageRef& p, uint32_t index);  // records; false
  bool TooDeep(uint64_t pgid);                                // records; false
  bool ReachedTwice(uint64_t pgid);                           // records; false
  // Counts one more page entered by a walk; false (recorded) past the pages
  // the file has, since such a walk reaches some page more than once.
  bool CountVisit(uint64_t* visits);
  Status OpenChild(std::string_view name, std::string_view value, BucketImpl** out);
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

  TxImpl* tx_;
  format::BucketHeader header_;
  PageRef inline_page_;  // the root page of an inline bucket (header_.root == 0)
  size_t depth_;                   // nesting: 0 for the top level of the file, 1 for its buckets
  bool deleted_ = false;
  Node* root_node_ = nullptr;
  std::unordered_map<uint64_t, Node*> nodes_;  // changed pages of a write tx
  std::map<std::string, std::unique_ptr<BucketImpl>, std::less<>> children_;
};

// The operations are those of Tx (store.h); the top-level buckets are the
// nested buckets of root_.
class TxImpl final : public Tx {
 public:
  ~TxImpl() override;  // rolls back if still open

  bool writable() const override { return writable_; }
  uint64_t id() const override { return meta_.txid; }

  BucketImpl* GetBucket(std::string_view name) override { return root_.GetBucket(name); }
  Status CreateBucket(std::string_view name, Bucket** out) override {
    return root_.CreateBucket(name, out);
  }
  Status CreateBucketIfNotExists(std::string_view name, Bucket** out) override {
    return root_.CreateBucketIfNotExists(name, out);
  }
  Status DeleteBucket(std::string_view name) override { return root_.DeleteBucket(name); }
  Cursor NewCursor() override { return root_.NewCursor(); }

  Status FillPagesWhole() override;
  Status Commit() override;
  Status Rollback() override;
  const Status& status() const override { return error_; }

  // The state this transaction sees and the pages it may read, for a copy of
  // it (store/backup.h); valid while the transaction is open.
  const format::Meta& meta() const { return meta_; }
  const PageSpace& pages() const { return space_; }

 private:
  friend class BucketImpl;
  friend class CursorImpl;
  friend class DBImpl;
  friend class Node;

  TxImpl(std::shared_ptr<DBState> db, bool writable, const format::Meta& meta,
         std::shared_ptr<const Mapping> map);

  bool Page(uint64_t pgid, PageRef* out);
  void Damaged(Status s);
  bool usable() const { return !closed_; }
  uint32_t page_size() const { return static_cast<uint32_t>(space_.page_size); }
  uint64_t split_size() const;  // writers only
  Node* NewNode(BucketImpl* bucket, bool is_leaf);
  std::string_view Save(std::string_view bytes);
  uint8_t* Allocate(uint64_t size, uint64_t* pgid, uint32_t* overflow);
  void Free(uint64_t pgid, uint32_t overflow);
  Status WriteChanges();
  Status WriteFreelist();
  Status GrowFile(std::shared_ptr<const Mapping>* grown);
  Status WritePages();
  Status WriteMeta();
  void End(bool committed, std::shared_ptr<const Mapping> grown);

  std::shared_ptr<DBState> db_;
  std::shared_ptr<const Mapping> map_;  // keeps every page this tx reads mapped
  PageSpace space_;
  format::Meta meta_;
  bool writable_;
  bool closed_ = false;
  Status error_;
  BucketImpl root_;
  std::vector<std::unique_ptr<BucketImpl>> retired_;  // deleted buckets, kept for their pointers
  std::unique_ptr<WriteState> w_;           // writers only
};

// The operations are those of DB (store.h); DB::Open makes one.
class DBImpl final : public DB {
 public:
  DBImpl(std::string path, std::shared_ptr<DBState> state)
      : path_(std::move(path)), state_(std::move(state)) {}
  ~DBImpl() override;  // closes

  Status Close() override;
  Status Begin(bool writable, std::unique_ptr<Tx>* out) override;
  const std::string& path() const override { return path_; }
  uint32_t page_size() const override;
  Usage usage() const override;

 private:
  std::string path_;
  std::shared_ptr<DBState> state_;
};

}  // namespace vesk::store::internal
