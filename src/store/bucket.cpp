/*
 * Implements one bucket inside a transaction: lookups, writes, creating and deleting nested
 * buckets, page walks and the commit steps. Until changes begin, lookups go straight down the
 * pages. After that, nodes_ maps page ids to nodes read into memory under root_node_, and a cursor
 * is used so that lookups see unsaved changes. A bucket whose root is 0 lives inline in its
 * parent's value as inline_page_. Children are opened when first asked for and kept in children_.
 * At commit, Rebalance and then Spill write the children first, inlining the small ones, and store
 * their headers in this bucket's leaves. Damage is recorded on the transaction, and the failing
 * calls return its error_.
 */
#include <algorithm>
#include <string>

#include "store/engine.h"
#include "store/node.h"
#include "store/write_state.h"

namespace vesk::store::internal {


// depth is the nesting level: OpenChild passes depth_ + 1, and both OpenChild and CreateBucket
// refuse to go beyond kMaxDepth.
BucketImpl::BucketImpl(TxImpl* tx, format::BucketHeader header, PageRef inline_page, size_t depth)
    : tx_(tx), header_(header), inline_page_(inline_page), depth_(depth) {}

bool BucketImpl::writable() const { return tx_->writable(); }

Cursor BucketImpl::NewCursor() { return Cursor(std::make_unique<CursorImpl>(this)); }

// A node already read for pgid wins over the page, so walks see changes; while root_node_ is null
// no such node exists. An inline bucket answers its one image for any pgid.
bool BucketImpl::PageNode(uint64_t pgid, PageRef* page, Node** node) {
  *node = nullptr;
  if (root_node_ != nullptr) {
    auto it = nodes_.find(pgid);
    if (it != nodes_.end()) {
      *node = it->second;
      return true;
    }
  }
  if (header_.root == 0) {
    *page = inline_page_;
    return true;
  }
  return tx_->Page(pgid, page);
}

// Reads page pgid into a node under `parent` once, and later calls with the same parent return
// that node. A null parent makes it the root node. Returns null after the damage has been recorded
// on the transaction.
Node* BucketImpl::NodeFor(uint64_t pgid, Node* parent) {
  auto it = nodes_.find(pgid);
  if (it != nodes_.end()) {
    if (it->second->parent_ == parent) return it->second;
    // Two parents, or a parent and a child, share a page: changing it for
    // one would leave the other pointing at a freed page.
    ReachedTwice(pgid);
    return nullptr;
  }
  PageRef page = inline_page_;
  if (header_.root != 0 && !tx_->Page(pgid, &page)) return nullptr;
  Node* n = tx_->NewNode(this, page.is_leaf());
  // An inline image is read with id 0, the same 0 that marks an inline root.
  if (!n->Read(page, header_.root == 0 ? 0 : pgid)) {
    tx_->Damaged(Status::Corruption("page " + std::to_string(pgid) +
                                    ": element lies outside the page"));
    return nullptr;
  }
  n->parent_ = parent;
  if (parent == nullptr) {
    root_node_ = n;
  } else {
    parent->children_.push_back(n);
  }
  nodes_[pgid] = n;
  return n;
}

// The checks run in order: a closed transaction first, then a read-only one, then a deleted
// bucket.
Status BucketImpl::CheckWrite() const {
  if (!tx_->usable()) return Status::TxClosed();
  if (!tx_->writable()) return Status::TxNotWritable();
  if (deleted_) return Status::BucketNotFound();
  return Status::OK();
}

// `found` is true only on an exact key match. The cursor stays at the seek position either way,
// and the callers use that position to insert. A failed seek returns the transaction's stored
// error.
Status BucketImpl::SeekExact(std::string_view key, CursorImpl* c, bool* found) {
  *found = false;
  if (!tx_->usable()) return Status::TxClosed();
  if (deleted_) return Status::BucketNotFound();
  if (!c->SeekInLeaf(key)) return tx_->error_;
  *found = c->Valid() && c->key() == key;
  return Status::OK();
}

std::optional<std::string_view> BucketImpl::Get(std::string_view key) const {
  auto* self = const_cast<BucketImpl*>(this);  // lookups create no nodes
  if (!tx_->usable() || deleted_) return std::nullopt;
  Elem e;
  bool found = false;
  // With no nodes the pages are current, so the plain page walk is enough; once nodes exist, only
  // a cursor sees the changes.
  if (root_node_ == nullptr) {
    found = self->FindInPages(key, &e);
  } else {
    CursorImpl c(self);
    // `found` is both the output and part of the test, so a failed seek counts as a miss.
    found = self->SeekExact(key, &c, &found).ok() && found;
    e = c.cur_;
  }
  // A bucket value answers like a missing key: nullopt.
  if (!found || e.is_bucket()) return std::nullopt;
  return e.value;
}

// The lookup of readers and of unchanged buckets: straight down the pages,
// without a cursor's path.
bool BucketImpl::FindInPages(std::string_view key, Elem* out) {
  uint64_t pgid = header_.root;
  // The descent takes at most kMaxDepth pages; a deeper tree, or one that loops, ends in TooDeep.
  for (size_t depth = 0; depth < format::kMaxDepth; ++depth) {
    PageRef p = inline_page_;
    if (header_.root != 0 && !tx_->Page(pgid, &p)) return false;
    // The first element whose key is not below `key`, and whether it is
    // `key` itself; keys are unique in a page, so an equal one ends the
    // search with *out holding it.
    uint32_t lo = 0, hi = p.count;
    bool equal = false;
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      if (!p.Get(mid, out)) return Damaged(p, mid);
      const int order = out->key.compare(key);
      if (order == 0) {
        lo = mid;
        equal = true;
        break;
      }
      if (order < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (p.is_leaf()) return equal;
    // A branch with no elements has no child to descend to.
    if (p.count == 0) return Damaged(p, 0);
    // The child whose first key is the last one not above `key`.
    const uint32_t child = equal || lo == 0 ? lo : lo - 1;
    if (!p.Get(child, out)) return Damaged(p, child);
    pgid = out->pgid;
  }
  return TooDeep(pgid);
}

// Each of these reporters records a corruption on the transaction and returns false, so that
// callers can return their result directly.
bool BucketImpl::TooDeep(uint64_t pgid) {
  tx_->Damaged(Status::Corruption("page " + std::to_string(pgid) + ": tree deeper than " +
                                  std::to_string(format::kMaxDepth) + " levels"));
  return false;
}

bool BucketImpl::ReachedTwice(uint64_t pgid) {
  tx_->Damaged(Status::Corruption("page " + std::to_string(pgid) + ": reached twice in a tree"));
  return false;
}

bool BucketImpl::CountVisit(uint64_t* visits) {
  // The counter is shared through the pointer by every level of one walk, so the limit applies to
  // the walk as a whole.
  if (++*visits <= tx_->space_.limit) return true;
  tx_->Damaged(Status::InvalidDatabase());
  return false;
}

bool BucketImpl::Damaged(const PageRef& p, uint32_t index) {
  tx_->Damaged(Status::Corruption("page " + std::to_string(p.id) + ": element " +
                                  std::to_string(index) + " lies outside the page"));
  return false;
}

Status BucketImpl::Put(std::string_view key, std::string_view value) {
  if (Status s = CheckWrite(); !s.ok()) return s;
  // The empty key is checked before the size limits, then the value size; no lookup runs until all
  // of them pass.
  if (key.empty()) return Status::KeyRequired();
  if (key.size() > format::kMaxKeySize) return Status::KeyTooLarge();
  if (value.size() > format::kMaxValueSize) return Status::ValueTooLarge();
  CursorImpl c(this);
  bool found = false;
  if (Status s = SeekExact(key, &c, &found); !s.ok()) return s;
  if (found && c.IsBucket()) return Status::IncompatibleValue();
  // The same bytes again change nothing, and leave the page unchanged.
  if (found && c.value() == value) return Status::OK();
  // An existing key's bytes already live as long as the transaction.
  std::string_view stored_key = found ? c.key() : tx_->Save(key);
  Node* leaf = c.LeafNode();
  if (leaf == nullptr) return tx_->error_;
  // The key and value are saved into transaction memory, so the caller's buffers may go once Put
  // returns. The second argument is true only for a new key.
  leaf->Set(c.leaf_index(), !found, {0, 0, stored_key, tx_->Save(value)});
  return Status::OK();
}

Status BucketImpl::Delete(std::string_view key) {
  if (Status s = CheckWrite(); !s.ok()) return s;
  CursorImpl c(this);
  bool found = false;
  if (Status s = SeekExact(key, &c, &found); !s.ok()) return s;
  // Deleting a key that does not exist succeeds and changes nothing.
  if (!found) return Status::OK();
  if (c.IsBucket()) return Status::IncompatibleValue();
  Node* leaf = c.LeafNode();
  if (leaf == nullptr) return tx_->error_;
  leaf->Remove(c.leaf_index());
  return Status::OK();
}

// Checks the stored bucket value before opening it; an inline child decodes its leaf image from
// the value itself. children_ owns the child, under its name, and *out only points at it.
Status BucketImpl::OpenChild(std::string_view name, std::string_view value, BucketImpl** out) {
  std::string where = "bucket value of \"" + std::string(name) + "\"";
  if (depth_ >= format::kMaxDepth) {
    return Status::Corruption(where + " nests buckets deeper than " + std::to_string(format::kMaxDepth));
  }
  if (value.size() < format::kBucketHeaderSize) return Status::Corruption(where + " is too short");
  auto header = format::Load<format::BucketHeader>(value.data());
  PageRef page;
  if (header.root == 0 && !DecodeInlinePage(value, &page)) {
    return Status::Corruption(where + " holds no valid inline page");
  }
  auto child = std::unique_ptr<BucketImpl>(new BucketImpl(tx_, header, page, depth_ + 1));
  *out = child.get();
  children_.emplace(std::string(name), std::move(child));
  return Status::OK();
}

BucketImpl* BucketImpl::GetBucket(std::string_view name) {
  if (!tx_->usable() || deleted_) return nullptr;
  // A child that is already open is reused, so changes made through it stay visible to later
  // lookups of the same name.
  if (auto it = children_.find(name); it != children_.end()) return it->second.get();
  CursorImpl c(this);
  bool found = false;
  if (!SeekExact(name, &c, &found).ok() || !found || !c.IsBucket()) return nullptr;
  BucketImpl* b = nullptr;
  if (Status s = OpenChild(name, c.cur_.value, &b); !s.ok()) {
    // A malformed stored value damages the whole transaction, not only this lookup.
    tx_->Damaged(s);
    return nullptr;
  }
  return b;
}

Status BucketImpl::CreateBucket(std::string_view name, Bucket** out) {
  if (Status s = CheckWrite(); !s.ok()) return s;
  if (name.empty()) return Status::BucketNameRequired();
  if (name.size() > format::kMaxKeySize) return Status::KeyTooLarge();
  if (depth_ >= format::kMaxDepth) return Status::BucketsTooDeep();
  CursorImpl c(this);
  bool found = false;
  if (Status s = SeekExact(name, &c, &found); !s.ok()) return s;
  if (found) return c.IsBucket() ? Status::BucketExists() : Status::IncompatibleValue();

  // A new bucket starts inline and empty: its header, then an empty leaf.
  uint8_t empty[format::kBucketHeaderSize + format::kPageHeaderSize] = {};
  // The zeroed bucket header means root 0 (inline) and sequence 0; the leaf header that follows
  // has no elements.
  format::Store(empty + format::kBucketHeaderSize,
                format::PageHeader{0, format::kLeafPage, 0, 0});
  // Both are saved so that the leaf keeps views that outlive this frame.
  std::string_view value = tx_->Save({reinterpret_cast<const char*>(empty), sizeof empty});
  std::string_view key = tx_->Save(name);
  Node* leaf = c.LeafNode();
  if (leaf == nullptr) return tx_->error_;
  leaf->Set(c.leaf_index(), true, {format::kBucketLeafFlag, 0, key, value});
  // Opening it at once through the value just set puts it in children_ and gives the caller its
  // pointer.
  BucketImpl* b = GetBucket(name);
  if (b == nullptr) return tx_->error_;
  if (out != nullptr) *out = b;
  return Status::OK();
}

Status BucketImpl::CreateBucketIfNotExists(std::string_view name, Bucket** out) {
  if (Status s = CheckWrite(); !s.ok()) return s;
  if (name.empty()) return Status::BucketNameRequired();
  CursorImpl c(this);
  bool found = false;
  if (Status s = SeekExact(name, &c, &found); !s.ok()) return s;
  // A missing name goes to CreateBucket, which runs its own checks and seeks again; an existing
  // bucket is only opened.
  if (!found) return CreateBucket(name, out);
  if (!c.IsBucket()) return Status::IncompatibleValue();
  BucketImpl* b = GetBucket(name);
  if (b == nullptr) return tx_->error_;
  if (out != nullptr) *out = b;
  return Status::OK();
}

Status BucketImpl::DeleteBucket(std::string_view name) {
  if (Status s = CheckWrite(); !s.ok()) return s;
  CursorImpl c(this);
  bool found = false;
  if (Status s = SeekExact(name, &c, &found); !s.ok()) return s;
  if (!found) return Status::BucketNotFound();
  if (!c.IsBucket()) return Status::IncompatibleValue();
  BucketImpl* child = GetBucket(name);
  if (child == nullptr) return tx_->error_;
  // The contents go first, while the child can still be reached by its name.
  if (Status s = child->DeleteContents(); !s.ok()) return s;

  auto it = children_.find(name);
  // The child object is kept alive in the transaction's retired_ list and marked deleted, so
  // pointers handed out earlier stay valid and their writes return BucketNotFound.
  it->second->deleted_ = true;
  tx_->retired_.push_back(std::move(it->second));
  children_.erase(it);

  // The child's deletion left this bucket's path untouched, so the cursor
  // still stands on the name.
  Node* leaf = c.LeafNode();
  if (leaf == nullptr) return tx_->error_;
  leaf->Remove(c.leaf_index());
  return Status::OK();
}

// Deletes nested buckets, then frees every page of this bucket.
Status BucketImpl::DeleteContents() {
  // The names are gathered first because DeleteBucket removes elements from the tree the cursor
  // walks.
  std::vector<std::string> nested;
  CursorImpl c(this);
  for (c.First(); c.Valid(); c.Next()) {
    if (c.IsBucket()) nested.emplace_back(c.key());
  }
  // A walk that fails ends the loop early and leaves its error on the transaction.
  if (!tx_->error_.ok()) return tx_->error_;
  for (const std::string& name : nested) {
    if (Status s = DeleteBucket(name); !s.ok()) return s;
  }
  if (header_.root != 0 && !FreePages()) return tx_->error_;
  // With its nodes dropped, this tree has nothing left for Spill to write.
  nodes_.clear();
  root_node_ = nullptr;
  return Status::OK();
}

// Depth first, each page in its changed form where it has one. A tree whose
// walk enters more pages than the file has reaches some page more than once,
// through damage, and may do so exponentially often.
template <class Fn>
bool BucketImpl::VisitPages(uint64_t pgid, size_t depth, uint64_t* visits, Fn& fn) {
  // Callers start at depth 1, so the bound allows kMaxDepth levels.
  if (depth > format::kMaxDepth) return TooDeep(pgid);
  if (!CountVisit(visits)) return false;
  PageRef page;
  Node* node = nullptr;
  if (!PageNode(pgid, &page, &node)) return false;
  if (node != nullptr) {
    // pages counts the first page and its overflow: overflow 2 spans 3 pages.
    fn({pgid, uint64_t{node->overflow_} + 1, node->is_leaf(), node->inodes().size()});
    if (node->is_leaf()) return true;
    for (const Inode& in : node->inodes()) {
      if (!VisitPages(in.pgid, depth + 1, visits, fn)) return false;
    }
    return true;
  }
  fn({pgid, uint64_t{page.overflow} + 1, page.is_leaf(), page.count});
  if (page.is_leaf()) return true;
  for (uint32_t i = 0; i < page.count; ++i) {
    Elem e;
    if (!page.Get(i, &e)) return Damaged(page, i);
    if (!VisitPages(e.pgid, depth + 1, visits, fn)) return false;
  }
  return true;
}

// Frees every page of this bucket's tree. The pages are gathered first, so
// that a page the tree reaches twice is reported instead of freed twice.
bool BucketImpl::FreePages() {
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // first page, pages
  uint64_t visits = 0;
  auto gather = [&](const PageVisit& v) { spans.emplace_back(v.pgid, v.pages); };
  if (!VisitPages(header_.root, 1, &visits, gather)) return false;
  // After sorting by first page, a span overlaps when it starts before the previous one ends: (10,
  // 3) covers pages 10 to 12, so a span starting at 11 or 12 is reported.
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].first + spans[i - 1].second) return ReachedTwice(spans[i].first);
  }
  // Free takes the first page and the overflow count, hence pages - 1.
  for (const auto& [first, pages] : spans) tx_->Free(first, static_cast<uint32_t>(pages - 1));
  return true;
}

uint64_t BucketImpl::KeyCount() const {
  if (!tx_->usable() || deleted_) return 0;
  uint64_t keys = 0, visits = 0;
  auto count = [&](const PageVisit& v) {
    if (v.is_leaf) keys += v.count;
  };
  (void)const_cast<BucketImpl*>(this)->VisitPages(header_.root, 1, &visits, count);
  return keys;
}

void BucketImpl::Rebalance() {
  // Each bucket rebalances its own nodes, then its children do theirs. The loop runs over a copy
  // of nodes_ taken before any Rebalance runs.
  std::vector<Node*> changed;
  changed.reserve(nodes_.size());
  for (const auto& [pgid, n] : nodes_) changed.push_back(n);
  for (Node* n : changed) n->Rebalance();
  for (auto& [name, child] : children_) child->Rebalance();
}

bool BucketImpl::Inlineable() const {
  const Node* n = root_node_;
  // Only a changed tree that is one leaf, holds no nested buckets and fits SmallNodeSize for the
  // page size is stored inline.
  return n != nullptr && n->is_leaf() && !n->has_buckets() &&
         n->Size() <= format::SmallNodeSize(tx_->page_size());
}

std::string_view BucketImpl::InlineImage() {
  // The image is a bucket header with root 0 and the kept sequence, followed by the leaf written
  // right after it.
  std::string image(format::kBucketHeaderSize + root_node_->Size(), '\0');
  format::Store(image.data(), format::BucketHeader{0, header_.sequence});
  root_node_->Write(reinterpret_cast<uint8_t*>(image.data()) + format::kBucketHeaderSize, 0, 0);
  return tx_->Save(image);
}

// Writes nested buckets first (inline into this bucket's leaves when small),
// then this bucket's own changed nodes.
Status BucketImpl::Spill() {
  for (auto& [name, child] : children_) {
    std::string_view value;
    // An inlined child no longer has a root page: its root node is freed and its root set to 0
    // before its image is built.
    if (child->Inlineable()) {
      child->root_node_->Free();
      child->header_.root = 0;
      value = child->InlineImage();
    } else {
      if (Status s = child->Spill(); !s.ok()) return s;
      format::BucketHeader h = child->header_;
      // The header is saved so that the parent's leaf keeps a view that outlives h.
      value = tx_->Save({reinterpret_cast<const char*>(&h), sizeof h});
    }
    // An unchanged child has no root node: it is not inlineable, its Spill returns at once, and
    // its stored value stays as it is.
    if (child->root_node_ == nullptr) continue;  // unchanged

    // The name is looked up again each time, because the Set calls earlier in this loop may have
    // changed this bucket's leaves.
    CursorImpl c(this);
    bool found = false;
    if (Status s = SeekExact(name, &c, &found); !s.ok()) return s;
    if (!found || !c.IsBucket()) {
      return Status::Corruption("bucket \"" + name + "\" vanished from its parent");
    }
    Node* leaf = c.LeafNode();
    if (leaf == nullptr) return tx_->error_;
    leaf->Set(c.leaf_index(), false, {format::kBucketLeafFlag, 0, name, value});
  }
  if (root_node_ == nullptr) return Status::OK();
  // Spilling may leave a different root node above the old one, so the root and its page id are
  // read back afterwards.
  if (!root_node_->Spill()) return tx_->error_;
  root_node_ = root_node_->Root();
  header_.root = root_node_->pgid();
  return Status::OK();
}

}  // namespace vesk::store::internal
