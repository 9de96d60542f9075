// Bounds-checked reading of branch and leaf pages, shared by transactions,
// cursors and the checker. A PageRef never reaches outside the bytes it was
// made from: every element's key and value is checked against the page span
// before it is handed out, so a damaged file yields an error, never a stray
// read.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/format.h"

namespace vesk::store::internal {

struct Elem {
  std::string_view key;
  std::string_view value;  // leaf elements only
  uint64_t pgid = 0;       // branch elements only
  uint32_t flags = 0;      // leaf elements only
  bool is_bucket() const { return (flags & format::kBucketLeafFlag) != 0; }
};

struct PageRef {
  const uint8_t* data = nullptr;  // the page header
  uint64_t span = 0;              // bytes of this page, overflow pages included
  uint64_t id = 0;
  uint16_t flags = 0;
  uint16_t count = 0;
  uint32_t overflow = 0;

  bool is_leaf() const { return flags == format::kLeafPage; }

  // Reads element i (< count); false when it points outside the page.
  bool Get(uint32_t i, Elem* out) const {
    const uint8_t* e = data + format::kPageHeaderSize + format::kElementSize * i;
    uint64_t base = format::kPageHeaderSize + format::kElementSize * i;
    if (is_leaf()) {
      auto le = format::Load<format::LeafElement>(e);
      uint64_t key_at = base + le.pos;
      if (key_at + le.ksize + le.vsize > span) return false;
      out->key = {reinterpret_cast<const char*>(data + key_at), le.ksize};
      out->value = {reinterpret_cast<const char*>(data + key_at + le.ksize), le.vsize};
      out->flags = le.flags;
      return true;
    }
    auto be = format::Load<format::BranchElement>(e);
    uint64_t key_at = base + be.pos;
    if (key_at + be.ksize > span) return false;
    out->key = {reinterpret_cast<const char*>(data + key_at), be.ksize};
    out->pgid = be.pgid;
    return true;
  }
};

// Decodes the header at `data` of a branch or leaf page that may use up to
// `avail` bytes. Checks kind, overflow and that the element table fits.
inline bool DecodeTreePage(const uint8_t* data, uint64_t avail, uint64_t page_size, PageRef* out) {
  if (avail < format::kPageHeaderSize) return false;
  auto h = format::Load<format::PageHeader>(data);
  if (h.flags != format::kBranchPage && h.flags != format::kLeafPage) return false;
  uint64_t span = (uint64_t{h.overflow} + 1) * page_size;
  if (span > avail) return false;
  if (format::kPageHeaderSize + format::kElementSize * uint64_t{h.count} > span) return false;
  *out = {data, span, h.id, h.flags, h.count, h.overflow};
  return true;
}

// The leaf page image of an inline bucket value (after its bucket header).
inline bool DecodeInlinePage(std::string_view value, PageRef* out) {
  if (value.size() < format::kBucketHeaderSize + format::kPageHeaderSize) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(value.data()) + format::kBucketHeaderSize;
  uint64_t avail = value.size() - format::kBucketHeaderSize;
  auto h = format::Load<format::PageHeader>(data);
  if (h.flags != format::kLeafPage || h.overflow != 0) return false;
  if (format::kPageHeaderSize + format::kElementSize * uint64_t{h.count} > avail) return false;
  *out = {data, avail, h.id, h.flags, h.count, 0};
  return true;
}

// The pages a read may touch: ids 2 .. limit-1 of a mapping.
struct PageSpace {
  const uint8_t* base = nullptr;
  uint64_t page_size = 0;
  uint64_t limit = 0;  // min(meta pgid, pages in the mapping)

  // A branch or leaf page whose header names it `id` and which lies below the limit.
  bool Page(uint64_t id, PageRef* out) const {
    if (id < format::kMetaPages || id >= limit) return false;
    if (!DecodeTreePage(base + id * page_size, (limit - id) * page_size, page_size, out)) return false;
    return out->id == id;
  }
};

}  // namespace vesk::store::internal
