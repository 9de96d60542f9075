/*
 * CursorImpl walks a bucket's tree with a stack of Refs running from the root down to a leaf. Each
 * Ref holds either a mapped page or, when the write transaction has changed it, the page's node,
 * together with an index into it. First, Last and Seek reset the stack, push the root and descend
 * to a leaf. Settle then loads the element under the cursor, climbing up and descending into the
 * neighbouring subtree when a leaf runs out. Damage found on the way is recorded in the
 * transaction and leaves the cursor invalid, and Cursor copies the result out after every move.
 */
#include <algorithm>
#include <string>

#include "store/engine.h"
#include "store/node.h"

namespace vesk::store::internal {


// A changed node counts its inodes; an unchanged page counts by its header.
uint32_t CursorImpl::Ref::count() const {
  return node != nullptr ? static_cast<uint32_t>(node->inodes().size()) : page.count;
}

bool CursorImpl::Ref::is_leaf() const { return node != nullptr ? node->is_leaf() : page.is_leaf(); }

// A page element whose bounds fall outside the page is recorded as corruption, and the caller then
// stops the walk.
bool CursorImpl::Elem(const Ref& r, internal::Elem* out) {
  if (r.node != nullptr) {
    const Inode& in = r.node->inodes()[r.index];
    *out = {in.key, in.value, in.pgid, in.flags};
    return true;
  }
  if (r.page.Get(r.index, out)) return true;
  bucket_->tx_->Damaged(Status::Corruption("page " + std::to_string(r.page.id) + ": element " +
                                           std::to_string(r.index) + " lies outside the page"));
  return false;
}

// Clearing visits_ gives each new positioning a fresh page budget for CountVisit.
void CursorImpl::Reset(bool forward) {
  Invalidate();
  stack_.clear();
  visits_ = 0;
  forward_ = forward;
}

// With at_end the index starts at the last element; on an empty page it is 0, and Settle climbs
// past it.
bool CursorImpl::Push(uint64_t pgid, bool at_end) {
  if (stack_.size() >= format::kMaxDepth) return bucket_->TooDeep(pgid);
  if (!bucket_->CountVisit(&visits_)) return false;
  Ref r;
  if (!bucket_->PageNode(pgid, &r.page, &r.node)) return false;
  r.index = at_end && r.count() > 0 ? r.count() - 1 : 0;
  stack_.push_back(r);
  return true;
}

// Follows the child at each branch's index, which Push set to the first or last element, so the
// cursor lands on the leftmost or rightmost leaf of the subtree.
bool CursorImpl::Descend(bool to_last) {
  while (!stack_.back().is_leaf()) {
    const Ref& r = stack_.back();
    internal::Elem e;
    if (r.count() == 0) {
      bucket_->tx_->Damaged(
          Status::Corruption("page " + std::to_string(r.page.id) + ": branch without elements"));
      return false;
    }
    if (!Elem(r, &e) || !Push(e.pgid, to_last)) return false;
  }
  return true;
}

// Example, forward: a leaf ends at index 3 of 3, and its parent sits at index 1 of 2, so the
// parent is popped too. The grandparent at index 0 of 2 stops the climb, moves to index 1 and
// descends to its first leaf.
void CursorImpl::Settle(bool forward) {
  for (;;) {
    const Ref& r = stack_.back();
    if (r.index < r.count()) {
      if (!Elem(r, &cur_)) break;
      valid_ = true;
      return;
    }
    // An empty leaf, or the end of one: go on in the next one.
    do {
      stack_.pop_back();
      if (stack_.empty()) {
        Invalidate();
        return;
      }
    } while (forward ? stack_.back().index + 1 >= stack_.back().count() : stack_.back().index == 0);
    forward ? ++stack_.back().index : --stack_.back().index;
    if (!Descend(!forward)) break;
  }
  Invalidate();
}

void CursorImpl::First() {
  Reset(true);
  // A closed transaction or a deleted bucket leaves the cursor invalid, as Reset left it.
  if (!bucket_->tx_->usable() || bucket_->deleted_) return;
  if (Push(bucket_->header_.root, false) && Descend(false)) Settle(true);
}

void CursorImpl::Last() {
  Reset(false);
  if (!bucket_->tx_->usable() || bucket_->deleted_) return;
  if (Push(bucket_->header_.root, true) && Descend(true)) Settle(false);
}

// Descends by lower bound; a changed node answers through Node::Find, and setting lo equal to hi
// skips the binary search.
bool CursorImpl::Search(std::string_view key, uint64_t pgid) {
  for (;;) {
    if (!Push(pgid, false)) return false;
    Ref& r = stack_.back();
    // Lower bound over the elements.
    uint32_t lo = 0, hi = r.count();
    internal::Elem e;
    if (r.node != nullptr) lo = hi = static_cast<uint32_t>(r.node->Find(key));
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      r.index = mid;
      if (!Elem(r, &e)) return false;
      if (e.key < key) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    r.index = lo;
    // In a leaf the index may equal count, meaning past its end; Seek's Settle then moves on to
    // the next leaf.
    if (r.is_leaf()) return true;
    if (r.count() == 0) {
      bucket_->tx_->Damaged(
          Status::Corruption("page " + std::to_string(r.page.id) + ": branch without elements"));
      return false;
    }
    // In a branch, the child whose first key is the last one not above `key`.
    if (lo == r.count()) {
      r.index = lo - 1;
    } else if (lo > 0) {
      if (!Elem(r, &e)) return false;
      if (e.key != key) r.index = lo - 1;
    }
    if (!Elem(r, &e)) return false;
    pgid = e.pgid;
  }
}

void CursorImpl::Seek(std::string_view key) {
  Reset(true);
  if (!bucket_->tx_->usable() || bucket_->deleted_) return;
  if (Search(key, bucket_->header_.root)) Settle(true);
}

// Unlike Seek, this checks neither the transaction nor the bucket, and it stays in the leaf even
// when the index is past its end; the cursor is valid only if an element lies there.
bool CursorImpl::SeekInLeaf(std::string_view key) {
  Reset(true);
  if (!Search(key, bucket_->header_.root)) return false;
  const Ref& r = stack_.back();
  if (r.index < r.count()) {
    if (!Elem(r, &cur_)) return false;
    valid_ = true;
  }
  return true;
}

void CursorImpl::Step(bool forward) {
  if (!valid_) return;
  if (!bucket_->tx_->usable()) {
    Invalidate();
    return;
  }
  // Turning round re-enters pages already visited, so the budget restarts.
  if (forward != forward_) {
    forward_ = forward;
    visits_ = 0;
  }
  Ref& leaf = stack_.back();
  if (forward) {
    ++leaf.index;
  } else if (leaf.index == 0) {
    // Before the first entry of this leaf: let Settle move to the previous one.
    leaf.index = leaf.count();
  } else {
    --leaf.index;
  }
  Settle(forward);
}

void CursorImpl::Next() { Step(true); }
void CursorImpl::Prev() { Step(false); }

// Unless the top of the stack is already a changed leaf, the path is retraced from the root node
// with each level's index; the result is null when the stack is empty or a step yields null.
Node* CursorImpl::LeafNode() {
  if (stack_.empty()) return nullptr;
  if (stack_.back().node != nullptr && stack_.back().is_leaf()) return stack_.back().node;
  Node* n = bucket_->NodeFor(bucket_->header_.root, nullptr);
  for (size_t i = 0; n != nullptr && i + 1 < stack_.size(); ++i) n = n->ChildAt(stack_[i].index);
  return n;
}

}  // namespace vesk::store::internal

namespace vesk::store {

Cursor::Cursor(std::unique_ptr<internal::CursorImpl> impl) : impl_(std::move(impl)) {}
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;
Cursor::~Cursor() = default;

// Cursor's accessors read these copies, so every move must end with Load.
void Cursor::Load() {
  valid_ = impl_->Valid();
  key_ = impl_->key();
  value_ = impl_->value();
  is_bucket_ = impl_->IsBucket();
}

void Cursor::First() {
  impl_->First();
  Load();
}

void Cursor::Last() {
  impl_->Last();
  Load();
}

void Cursor::Seek(std::string_view key) {
  impl_->Seek(key);
  Load();
}

void Cursor::Next() {
  impl_->Next();
  Load();
}

void Cursor::Prev() {
  impl_->Prev();
  Load();
}

}  // namespace vesk::store
