// Free page numbers of a file. Pages freed by a transaction stay pending
// until no reader that could still see them is open; the file lists free and
// pending pages alike, since after a reopen no reader is left.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "store/page.h"
#include "store/status.h"

namespace vesk::store::internal {

class Freelist {
 public:
  Freelist() = default;
  // A compact copy; the writer works on one so that a rollback simply drops it.
  Freelist Clone() const;

  // Replaces the content by `ids` (ascending, unique).
  void Reset(std::vector<uint64_t> ids);
  // Removes and returns the first of the lowest run of n consecutive free
  // pages; 0 when there is no such run.
  uint64_t Allocate(uint64_t n);
  // Pages first .. first+n-1, freed by transaction txid, become pending.
  void Free(uint64_t txid, uint64_t first, uint64_t n);
  // Pending pages of transactions up to txid become free.
  void Release(uint64_t txid);

  // Free and pending pages.
  uint64_t size() const { return free_.size() - head_ + pending_count_; }
  // All free and pending pages in ascending order.
  std::vector<uint64_t> All() const;

 private:
  std::vector<uint64_t> free_;  // ascending; entries before head_ are taken
  size_t head_ = 0;
  std::map<uint64_t, std::vector<uint64_t>> pending_;  // by the freeing txid
  uint64_t pending_count_ = 0;
};

// The page numbers a freelist page lists, read in place from its page.
struct FreelistIds {
  const uint8_t* first = nullptr;
  uint64_t count = 0;
  uint32_t overflow = 0;  // of the freelist page
  uint64_t operator[](uint64_t i) const { return format::Load<uint64_t>(first + 8 * i); }
};

// The list of the freelist page `id`, in its stored order; false when the
// page is not a well-formed freelist page inside `space`.
bool DecodeFreelistPage(const PageSpace& space, uint64_t id, FreelistIds* out);

// The same, copied out.
bool ReadFreelistPage(const PageSpace& space, uint64_t id, std::vector<uint64_t>* ids,
                      uint32_t* overflow);

// Writes the FreelistSize(ids.size()) bytes of a freelist page image for
// `ids` into `page`.
void WriteFreelistPage(uint64_t id, uint32_t overflow, const std::vector<uint64_t>& ids,
                       uint8_t* page);

}  // namespace vesk::store::internal
