// Page buffers that one commit leaves to the next. A commit fills thousands
// of one-page buffers; taking each from the heap anew costs more than filling
// it, since heap memory given back between commits must be faulted in and
// zeroed by the kernel again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::store::internal {

class PagePool {
 public:
  // A buffer of `pages` pages; its bytes are left as they were.
  std::unique_ptr<uint8_t[]> Take(uint64_t pages, uint64_t page_size) {
    if (pages == 1 && !spare_.empty()) {
      std::unique_ptr<uint8_t[]> buf = std::move(spare_.back());
      spare_.pop_back();
      return buf;
    }
    return std::make_unique_for_overwrite<uint8_t[]>(pages * page_size);
  }

  // Takes back a buffer of Take; one-page buffers are kept, up to a bound.
  void Give(std::unique_ptr<uint8_t[]> buf, uint64_t pages, uint64_t page_size) {
    if (pages == 1 && (spare_.size() + 1) * page_size <= kKeepBytes) spare_.push_back(std::move(buf));
  }

 private:
  static constexpr uint64_t kKeepBytes = 8 << 20;
  std::vector<std::unique_ptr<uint8_t[]>> spare_;  // one page each
};

}  // namespace vesk::store::internal
