/*
 * Keeps the store's free page ids as an ascending list ready for allocation, plus ids freed by
 * each transaction, held pending under its txid. Allocate takes from the ready list, Free adds to
 * pending, and Release moves pending ids of txids up to a given one into the ready list; All
 * merges both for writing out. The page functions decode and encode a freelist page image,
 * checking it against the mapped page range.
 */
#include "store/freelist.h"

#include <algorithm>

namespace vesk::store::internal {

Freelist Freelist::Clone() const {
  Freelist c;
  // Ids before head_ were already handed out by single-page allocations, so the copy leaves them
  // out.
  c.free_.assign(free_.begin() + static_cast<ptrdiff_t>(head_), free_.end());
  c.pending_ = pending_;
  c.pending_count_ = pending_count_;
  return c;
}

void Freelist::Reset(std::vector<uint64_t> ids) {
  free_ = std::move(ids);
  head_ = 0;
  pending_.clear();
  pending_count_ = 0;
}

uint64_t Freelist::Allocate(uint64_t n) {
  // A result of 0 means failure; page 0 is a meta page and is never allocated.
  if (n == 0 || free_.size() - head_ < n) return 0;
  // Moving head_ instead of erasing makes a single-page allocation constant time.
  if (n == 1) return free_[head_++];
  for (size_t i = head_; i + n <= free_.size(); ++i) {
    // Ids are ascending and unique, so a run is exactly a span of width n-1.
    if (free_[i + n - 1] - free_[i] == n - 1) {
      // Example: ready ids 3,5,6,7 and n=3 fail at i=0 (7-3 is 4), then at i=1 7-5 == 2, so 5 is
      // returned and 3 is left.
      uint64_t first = free_[i];
      free_.erase(free_.begin() + static_cast<ptrdiff_t>(i),
                  free_.begin() + static_cast<ptrdiff_t>(i + n));
      return first;
    }
  }
  return 0;
}

void Freelist::Free(uint64_t txid, uint64_t first, uint64_t n) {
  std::vector<uint64_t>& p = pending_[txid];
  for (uint64_t i = 0; i < n; ++i) p.push_back(first + i);
  pending_count_ += n;
}

void Freelist::Release(uint64_t txid) {
  std::vector<uint64_t> released;
  // pending_ is ordered by txid, so Release(7) frees the lists of txids 5 and 7 but keeps 8.
  auto end = pending_.upper_bound(txid);
  for (auto it = pending_.begin(); it != end; ++it) {
    released.insert(released.end(), it->second.begin(), it->second.end());
  }
  if (released.empty()) {
    pending_.erase(pending_.begin(), end);
    return;
  }
  pending_count_ -= released.size();
  pending_.erase(pending_.begin(), end);
  // Ids from several transactions arrive unordered; sorting before the merge keeps the ready list
  // ascending, as Allocate's run check needs.
  std::sort(released.begin(), released.end());
  std::vector<uint64_t> merged;
  merged.reserve(free_.size() - head_ + released.size());
  std::merge(free_.begin() + static_cast<ptrdiff_t>(head_), free_.end(), released.begin(),
             released.end(), std::back_inserter(merged));
  free_ = std::move(merged);
  head_ = 0;
}

std::vector<uint64_t> Freelist::All() const {
  std::vector<uint64_t> pending;
  pending.reserve(pending_count_);
  for (const auto& [txid, ids] : pending_) pending.insert(pending.end(), ids.begin(), ids.end());
  std::sort(pending.begin(), pending.end());
  std::vector<uint64_t> all;
  all.reserve(size());
  std::merge(free_.begin() + static_cast<ptrdiff_t>(head_), free_.end(), pending.begin(),
             pending.end(), std::back_inserter(all));
  return all;
}

bool DecodeFreelistPage(const PageSpace& space, uint64_t id, FreelistIds* out) {
  if (id < format::kMetaPages || id >= space.limit) return false;
  const uint8_t* p = space.base + id * space.page_size;
  auto h = format::Load<format::PageHeader>(p);
  if (h.id != id || h.flags != format::kFreelistPage) return false;
  // Written as a subtraction so that id + overflow cannot wrap: the span's last page must lie
  // below limit.
  if (h.overflow >= space.limit - id) return false;
  uint64_t span = (uint64_t{h.overflow} + 1) * space.page_size;
  uint64_t count = h.count;
  uint64_t at = format::kPageHeaderSize;
  if (h.count == format::kFreelistCountOverflow) {
    count = format::Load<uint64_t>(p + at);
    at += 8;
  }
  // Example: 4096-byte pages, overflow 0 and a plain count allow at most (4096-16)/8 = 510 ids.
  if (count > (span - at) / 8) return false;
  *out = {p + at, count, h.overflow};
  return true;
}

bool ReadFreelistPage(const PageSpace& space, uint64_t id, std::vector<uint64_t>* ids,
                      uint32_t* overflow) {
  FreelistIds list;
  if (!DecodeFreelistPage(space, id, &list)) return false;
  ids->resize(list.count);
  for (uint64_t i = 0; i < list.count; ++i) (*ids)[i] = list[i];
  *overflow = list.overflow;
  return true;
}

void WriteFreelistPage(uint64_t id, uint32_t overflow, const std::vector<uint64_t>& ids,
                       uint8_t* page) {
  uint64_t at = format::kPageHeaderSize;
  // From 0xFFFF ids up, the header holds the marker and the real count takes the 8 bytes after the
  // header, as FreelistSize counts.
  uint16_t count = static_cast<uint16_t>(ids.size());
  if (ids.size() >= format::kFreelistCountOverflow) {
    count = format::kFreelistCountOverflow;
    format::Store<uint64_t>(page + at, ids.size());
    at += 8;
  }
  format::Store(page, format::PageHeader{id, format::kFreelistPage, count, overflow});
  if (!ids.empty()) std::memcpy(page + at, ids.data(), 8 * ids.size());
}

}  // namespace vesk::store::internal

