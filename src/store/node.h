// The in-memory form of a page that a write transaction changes. Nodes are
// created from their pages on first change and written to newly allocated
// pages at commit; the page they came from is freed then. Keys and values are
// views into the mapping or into memory of the transaction, both of which
// outlive every node.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "store/page.h"

namespace vesk::store::internal {

class BucketImpl;

struct Inode {
  uint32_t flags = 0;  // leaf: kBucketLeafFlag for nested buckets
  uint64_t pgid = 0;   // branch: the child page
  std::string_view key;
  std::string_view value;  // leaf only
};

class Node {
 public:
  Node(BucketImpl* bucket, bool is_leaf) : bucket_(bucket), is_leaf_(is_leaf) {}

  // Fills the node from the page it was read from (`pgid`, 0 for the page
  // image of an inline bucket); false when an element lies outside the page.
  bool Read(const PageRef& page, uint64_t pgid);
  // Bytes this node needs on a page.
  uint64_t Size() const;
  // Writes the node as page `id` (header included) into `page`.
  void Write(uint8_t* page, uint64_t id, uint32_t overflow) const;

  // Replaces the element at old_key (or inserts one) with the given content.
  void Put(std::string_view old_key, std::string_view new_key, std::string_view value,
           uint64_t pgid, uint32_t flags);
  // Element i becomes `in`; with `insert`, `in` goes in before element i.
  void Set(size_t i, bool insert, const Inode& in);
  void Del(std::string_view key);
  void Remove(size_t i);
  size_t Find(std::string_view key) const;  // lower bound
  Node* ChildAt(size_t index);

  // Commit steps, see BucketImpl::Rebalance and BucketImpl::Spill.
  void Rebalance();
  // Splits, allocates and writes this subtree; false when the tree under it
  // could not be read.
  bool Spill();
  Node* Root();
  // Frees the page this node was read from.
  void Free();

  bool is_leaf() const { return is_leaf_; }
  bool has_buckets() const;
  uint64_t pgid() const { return pgid_; }
  std::vector<Inode>& inodes() { return inodes_; }
  const std::vector<Inode>& inodes() const { return inodes_; }
  void mark_unbalanced() { unbalanced_ = true; }

 private:
  friend class BucketImpl;

  size_t ChildIndex(const Node* child) const;
  void RemoveChild(const Node* child);
  void CollapseRoot();
  void Drop(Node* child);
  void Adopt(std::vector<Inode>& inodes);
  std::vector<Node*> Split(uint64_t page_size, uint64_t split_size);
  void WriteToNewPages();

  BucketImpl* bucket_;
  bool is_leaf_;
  bool unbalanced_ = false;
  bool spilled_ = false;
  bool removed_ = false;   // merged away or collapsed into its parent
  std::string_view key_;   // the first key when read; names this node in its parent
  uint64_t pgid_ = 0;      // the page it was read from or written to; 0 if none
  uint32_t overflow_ = 0;  // of that page
  Node* parent_ = nullptr;
  std::vector<Node*> children_;  // children created from pages, for spilling
  std::vector<Inode> inodes_;
};

}  // namespace vesk::store::internal
