// Memory that a write transaction owns until it ends: its nodes, the copies
// of the keys and values put, the pages it is about to write, and its copy of
// the freelist.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "store/freelist.h"
#include "store/node.h"

namespace vesk::store::internal {

struct DirtyPage {
  uint64_t pgid;
  uint64_t pages;
  std::unique_ptr<uint8_t[]> data;
};

class Arena {
 public:
  // A copy of bytes that lives as long as the arena.
  std::string_view Save(std::string_view bytes);

 private:
  static constexpr size_t kBlock = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* cur_ = nullptr;
  size_t left_ = 0;
};

struct WriteState {
  bool fill_whole = false;  // see Tx::FillPagesWhole
  Freelist freelist;
  uint32_t freelist_overflow = 0;
  std::deque<Node> nodes;  // a deque keeps node addresses stable
  std::vector<DirtyPage> dirty;
  Arena arena;
};

}  // namespace vesk::store::internal
