// The on-disk format of a store file, stated once for the engine and the
// checker. A file is a sequence of fixed-size pages (P bytes, recorded in the
// meta). Pages 0 and 1 hold the two meta records; every other page is a
// branch, leaf or freelist page, possibly spanning `overflow` further pages.
// All integers are little-endian; the structs below have exactly the on-disk
// layout and are read and written with memcpy, since images inside bucket
// values need not be aligned.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vesk::store::format {

static_assert(std::endian::native == std::endian::little,
              "the store maps its pages directly and supports little-endian hosts only");

inline constexpr uint32_t kMagic = 0xED0CDAED;
inline constexpr uint32_t kVersion = 2;

// Page kinds (PageHeader::flags).
inline constexpr uint16_t kBranchPage = 0x01;
inline constexpr uint16_t kLeafPage = 0x02;
inline constexpr uint16_t kMetaPage = 0x04;
inline constexpr uint16_t kFreelistPage = 0x10;

// LeafElement::flags: the value is a nested bucket.
inline constexpr uint32_t kBucketLeafFlag = 0x01;

// A freelist count of 0xFFFF means the real count is the first 8 bytes after
// the header.
inline constexpr uint16_t kFreelistCountOverflow = 0xFFFF;

inline constexpr uint64_t kMetaPages = 2;          // pages 0 and 1, never allocated
inline constexpr size_t kMaxKeySize = 32768;        // longest key accepted
inline constexpr uint64_t kMaxValueSize = 2147483646;  // longest value accepted

// Mapping and growth: powers of two from kMinMapSize up to kMaxMapStep, then
// multiples of kMaxMapStep.
inline constexpr uint64_t kMinMapSize = 32768;
inline constexpr uint64_t kMaxMapStep = 1ull << 30;

// Node shape thresholds used when committing; readers accept any layout. A
// split leaves at least kMinKeysPerPage elements on each side; at commit a
// node is merged into a sibling when it holds no more than SmallNodeSize
// bytes or MinKeys elements, and a nested bucket whose root leaf holds no
// more than SmallNodeSize bytes is stored inline.
inline constexpr size_t kMinKeysPerPage = 2;
inline constexpr size_t MinKeys(bool is_leaf) { return is_leaf ? kMinKeysPerPage - 1 : kMinKeysPerPage; }
inline constexpr uint64_t SmallNodeSize(uint64_t page_size) { return page_size / 4; }
// A node that does not fit its page is cut into pieces of at most SplitSize
// bytes: half a page, so that keys put between its keys later find room, or
// for a load in key order, where none come, the most that one page holds
// (PagesFor below).
inline constexpr uint64_t SplitSize(uint64_t page_size, bool fill_whole) {
  return fill_whole ? page_size - 1 : page_size / 2;
}

// The most page levels of one bucket's tree, and the most levels of buckets
// nested in buckets. Every walk stops there, so that a damaged file that
// loops gives an error instead of a crash or a hang; no sound file comes near
// either (64 levels of branches with two children each would hold 2^63 pages).
inline constexpr size_t kMaxDepth = 64;

struct PageHeader {
  uint64_t id;
  uint16_t flags;
  uint16_t count;
  uint32_t overflow;
};

struct BranchElement {
  uint32_t pos;  // from the start of this element to its key
  uint32_t ksize;
  uint64_t pgid;
};

struct LeafElement {
  uint32_t flags;
  uint32_t pos;  // from the start of this element to its key; the value follows the key
  uint32_t ksize;
  uint32_t vsize;
};

// Starts at offset 16 of a meta page.
struct Meta {
  uint32_t magic;
  uint32_t version;
  uint32_t page_size;
  uint32_t flags;
  uint64_t root;
  uint64_t sequence;
  uint64_t freelist;
  uint64_t pgid;  // first page number never allocated
  uint64_t txid;
  uint64_t checksum;  // FNV-1a of the fields magic..txid
};

// The value of a nested bucket; root 0 means an inline leaf page image follows.
struct BucketHeader {
  uint64_t root;
  uint64_t sequence;
};

inline constexpr size_t kPageHeaderSize = sizeof(PageHeader);
inline constexpr size_t kElementSize = sizeof(LeafElement);
inline constexpr size_t kBucketHeaderSize = sizeof(BucketHeader);
inline constexpr size_t kMetaChecksummedSize = offsetof(Meta, checksum);

static_assert(sizeof(PageHeader) == 16 && offsetof(PageHeader, flags) == 8 &&
              offsetof(PageHeader, count) == 10 && offsetof(PageHeader, overflow) == 12);
static_assert(sizeof(BranchElement) == 16 && offsetof(BranchElement, pgid) == 8);
static_assert(sizeof(LeafElement) == 16 && offsetof(LeafElement, vsize) == 12);
static_assert(sizeof(Meta) == 64 && offsetof(Meta, root) == 16 && offsetof(Meta, txid) == 48 &&
              kMetaChecksummedSize == 56);
static_assert(sizeof(BucketHeader) == 16);

template <class T>
inline T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
inline void Store(void* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

// 64-bit FNV-1a with the standard offset basis and prime.
inline uint64_t Fnv1a64(const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

inline uint64_t MetaChecksum(const Meta& m) { return Fnv1a64(&m, kMetaChecksummedSize); }

// Bytes that a branch or leaf node with these contents occupies on a page.
inline constexpr size_t NodeElementSize(size_t ksize, size_t vsize) {
  return kElementSize + ksize + vsize;
}

// Bytes of a freelist page listing n page numbers.
inline constexpr uint64_t FreelistSize(uint64_t n) {
  return kPageHeaderSize + 8 * n + (n >= kFreelistCountOverflow ? 8 : 0);
}

// Pages needed for a node or freelist image of `size` bytes.
inline constexpr uint64_t PagesFor(uint64_t size, uint64_t page_size) { return size / page_size + 1; }

// The mapped (and file) size for a file that must hold at least `size` bytes,
// rounded up to a multiple of the page size.
inline constexpr uint64_t MapSize(uint64_t size, uint64_t page_size) {
  uint64_t m = kMinMapSize;
  if (size <= kMaxMapStep) {
    while (m < size) m <<= 1;
  } else {
    m = (size + kMaxMapStep - 1) / kMaxMapStep * kMaxMapStep;
  }
  return (m + page_size - 1) / page_size * page_size;
}

}  // namespace vesk::store::format
