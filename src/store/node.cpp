#include "store/node.h"

#include <algorithm>
#include <string>

#include "store/engine.h"

namespace vesk::store::internal {

bool Node::Read(const PageRef& page, uint64_t pgid) {
  is_leaf_ = page.is_leaf();
  pgid_ = pgid;
  overflow_ = pgid == 0 ? 0 : page.overflow;
  inodes_.reserve(page.count + 1);  // room for the one insert most changes make
  inodes_.resize(page.count);
  for (uint32_t i = 0; i < page.count; ++i) {
    Elem e;
    if (!page.Get(i, &e)) return false;
    inodes_[i] = {e.flags, e.pgid, e.key, e.value};
  }
  key_ = inodes_.empty() ? std::string_view() : inodes_[0].key;
  return true;
}

uint64_t Node::Size() const {
  uint64_t size = format::kPageHeaderSize;
  for (const Inode& in : inodes_) size += format::NodeElementSize(in.key.size(), in.value.size());
  return size;
}

bool Node::has_buckets() const {
  return std::any_of(inodes_.begin(), inodes_.end(),
                     [](const Inode& in) { return (in.flags & format::kBucketLeafFlag) != 0; });
}

void Node::Write(uint8_t* page, uint64_t id, uint32_t overflow) const {
  auto count = static_cast<uint16_t>(inodes_.size());
  uint16_t flags = is_leaf_ ? format::kLeafPage : format::kBranchPage;
  format::Store(page, format::PageHeader{id, flags, count, overflow});
  uint64_t elem_at = format::kPageHeaderSize;
  uint64_t data_at = elem_at + format::kElementSize * inodes_.size();
  for (const Inode& in : inodes_) {
    auto pos = static_cast<uint32_t>(data_at - elem_at);
    auto ksize = static_cast<uint32_t>(in.key.size());
    if (is_leaf_) {
      auto vsize = static_cast<uint32_t>(in.value.size());
      format::Store(page + elem_at, format::LeafElement{in.flags, pos, ksize, vsize});
    } else {
      format::Store(page + elem_at, format::BranchElement{pos, ksize, in.pgid});
    }
    std::memcpy(page + data_at, in.key.data(), in.key.size());
    data_at += in.key.size();
    if (is_leaf_ && !in.value.empty()) {
      std::memcpy(page + data_at, in.value.data(), in.value.size());
      data_at += in.value.size();
    }
    elem_at += format::kElementSize;
  }
}

size_t Node::Find(std::string_view key) const {
  return static_cast<size_t>(
      std::lower_bound(inodes_.begin(), inodes_.end(), key,
                       [](const Inode& in, std::string_view k) { return in.key < k; }) -
      inodes_.begin());
}

void Node::Put(std::string_view old_key, std::string_view new_key, std::string_view value,
               uint64_t pgid, uint32_t flags) {
  size_t i = Find(old_key);
  Set(i, i == inodes_.size() || inodes_[i].key != old_key, {flags, pgid, new_key, value});
}

void Node::Set(size_t i, bool insert, const Inode& in) {
  if (insert) {
    inodes_.insert(inodes_.begin() + static_cast<ptrdiff_t>(i), in);
  } else {
    inodes_[i] = in;
  }
}

void Node::Del(std::string_view key) {
  size_t i = Find(key);
  if (i < inodes_.size() && inodes_[i].key == key) Remove(i);
}

void Node::Remove(size_t i) {
  inodes_.erase(inodes_.begin() + static_cast<ptrdiff_t>(i));
  unbalanced_ = true;
}

Node* Node::ChildAt(size_t index) {
  Node* child = bucket_->NodeFor(inodes_[index].pgid, this);
  // The key naming a child is its first key until the child is written; a
  // page that two elements name matches only one of them.
  if (child != nullptr && child->key_ != inodes_[index].key) {
    bucket_->tx_->Damaged(Status::Corruption("page " + std::to_string(inodes_[index].pgid) +
                                             ": first key differs from the branch key naming it"));
    return nullptr;
  }
  return child;
}

size_t Node::ChildIndex(const Node* child) const { return Find(child->key_); }

void Node::RemoveChild(const Node* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

Node* Node::Root() {
  Node* n = this;
  while (n->parent_ != nullptr) n = n->parent_;
  return n;
}

void Node::Free() {
  if (pgid_ == 0) return;
  bucket_->tx_->Free(pgid_, overflow_);
  pgid_ = 0;
}

// Moves `inodes` (of a branch being merged away) to the end of this node,
// taking along the children already in memory.
void Node::Adopt(std::vector<Inode>& inodes) {
  if (!is_leaf_) {
    for (const Inode& in : inodes) {
      auto it = bucket_->nodes_.find(in.pgid);
      if (it == bucket_->nodes_.end()) continue;
      Node* child = it->second;
      if (child->parent_ != nullptr) child->parent_->RemoveChild(child);
      child->parent_ = this;
      children_.push_back(child);
    }
  }
  inodes_.insert(inodes_.end(), inodes.begin(), inodes.end());
  inodes.clear();
}

// A node that shrank to a small size or to few elements is merged into a
// sibling; an empty one is removed; a root branch collapses.
void Node::Rebalance() {
  if (!unbalanced_ || removed_) return;
  unbalanced_ = false;
  if (Size() > format::SmallNodeSize(bucket_->tx_->page_size()) &&
      inodes_.size() > format::MinKeys(is_leaf_)) {
    return;
  }
  if (parent_ == nullptr) {
    CollapseRoot();
    return;
  }
  if (inodes_.empty()) {
    parent_->Drop(this);
    parent_->Rebalance();
    return;
  }
  // A single child has no sibling to merge with; its parent is merged or,
  // as the root, collapsed instead.
  if (parent_->inodes_.size() < 2) {
    parent_->unbalanced_ = true;
    parent_->Rebalance();
    return;
  }
  size_t index = parent_->ChildIndex(this);
  Node* left = index == 0 ? this : parent_->ChildAt(index - 1);
  Node* right = index == 0 ? parent_->ChildAt(1) : this;
  // Leaves may lie at different depths in a file written elsewhere, and a
  // leaf cannot take in a branch's elements.
  if (left == nullptr || right == nullptr || left->is_leaf_ != right->is_leaf_) return;
  Node* parent = parent_;
  left->Adopt(right->inodes_);
  parent->Drop(right);
  parent->Rebalance();
}

// A root branch with one child gives way to that child, for as long as that
// holds; a root branch left without children becomes an empty leaf.
void Node::CollapseRoot() {
  while (!is_leaf_ && inodes_.size() <= 1) {
    if (inodes_.empty()) {
      is_leaf_ = true;
      return;
    }
    Node* child = ChildAt(0);
    if (child == nullptr) return;
    is_leaf_ = child->is_leaf_;
    inodes_ = std::move(child->inodes_);
    children_ = std::move(child->children_);
    for (Node* c : children_) c->parent_ = this;
    bucket_->nodes_.erase(child->pgid_);
    child->Free();
    child->removed_ = true;
    child->parent_ = nullptr;
  }
}

// Takes out `child`, which is empty or was merged into a sibling, and frees
// its page.
void Node::Drop(Node* child) {
  Del(child->key_);
  RemoveChild(child);
  bucket_->nodes_.erase(child->pgid_);
  child->Free();
  child->removed_ = true;
}

// A node that does not fit one page is cut at the first element from the
// third on that would take the running size past split_size, leaving at
// least two elements in the rest, and the rest is cut again the same way.
// Answers the new siblings, in order.
std::vector<Node*> Node::Split(uint64_t page_size, uint64_t split_size) {
  constexpr size_t kMin = format::kMinKeysPerPage;
  const size_t n = inodes_.size();
  std::vector<size_t> cuts;  // where each new sibling begins
  uint64_t rest = Size();
  for (size_t begin = 0; n - begin > 2 * kMin && rest > page_size; begin = cuts.back()) {
    uint64_t size = format::kPageHeaderSize;
    size_t cut = n - kMin;
    for (size_t i = begin; i < n - kMin; ++i) {
      uint64_t el = format::NodeElementSize(inodes_[i].key.size(), inodes_[i].value.size());
      if (i - begin >= kMin && size + el > split_size) {
        cut = i;
        break;
      }
      size += el;
    }
    rest -= size - format::kPageHeaderSize;
    cuts.push_back(cut);
  }
  std::vector<Node*> siblings;
  if (cuts.empty()) return siblings;

  TxImpl* tx = bucket_->tx_;
  if (parent_ == nullptr) {
    parent_ = tx->NewNode(bucket_, false);
    parent_->children_.push_back(this);
  }
  cuts.push_back(n);
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    Node* next = tx->NewNode(bucket_, is_leaf_);
    next->parent_ = parent_;
    parent_->children_.push_back(next);
    next->inodes_.assign(inodes_.begin() + static_cast<ptrdiff_t>(cuts[k]),
                         inodes_.begin() + static_cast<ptrdiff_t>(cuts[k + 1]));
    siblings.push_back(next);
  }
  inodes_.resize(cuts[0]);
  return siblings;
}

// Children first, so that a parent learns its children's new page numbers and
// first keys before it is written itself.
bool Node::Spill() {
  if (spilled_) return true;
  TxImpl* tx = bucket_->tx_;
  // Splitting a child appends to children_, so index instead of iterating.
  for (size_t i = 0; i < children_.size(); ++i) {
    if (!children_[i]->Spill()) return false;
  }
  children_.clear();

  std::vector<Node*> siblings = Split(tx->page_size(), tx->split_size());
  WriteToNewPages();
  for (Node* n : siblings) n->WriteToNewPages();
  // A root that split got a new parent, which nobody else will spill.
  if (parent_ != nullptr && parent_->pgid_ == 0) return parent_->Spill();
  return true;
}

// Frees the old pages, writes this node to new ones, and tells the parent.
void Node::WriteToNewPages() {
  Free();
  uint64_t id = 0;
  uint8_t* buf = bucket_->tx_->Allocate(Size(), &id, &overflow_);
  pgid_ = id;
  Write(buf, id, overflow_);
  spilled_ = true;
  if (parent_ != nullptr) {
    std::string_view first = inodes_[0].key;
    parent_->Put(key_.empty() ? first : key_, first, {}, id, 0);
    key_ = first;
  }
}

}  // namespace vesk::store::internal
