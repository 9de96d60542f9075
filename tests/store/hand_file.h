// Store files built page by page: layouts that another writer may produce
// but this engine does not, and damage that a few pages show. The bytes are
// put together here from the format alone, not by the engine's writer.
#pragma once

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store/format.h"

namespace vesk::store::testing {

inline constexpr uint64_t kHandPage = 4096;

struct Entry {
  std::string key;
  std::string value;
  bool bucket = false;  // the value is a bucket value
};

template <class T>
void Append(std::string* out, const T& v) {
  out->append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A leaf page image: header, elements, then each key with its value.
inline std::string LeafImage(uint64_t id, const std::vector<Entry>& entries) {
  std::string out;
  Append(&out, format::PageHeader{id, format::kLeafPage, static_cast<uint16_t>(entries.size()), 0});
  uint64_t data = format::kElementSize * entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    uint32_t pos = static_cast<uint32_t>(data - format::kElementSize * i);
    auto ksize = static_cast<uint32_t>(e.key.size());
    auto vsize = static_cast<uint32_t>(e.value.size());
    Append(&out, format::LeafElement{e.bucket ? format::kBucketLeafFlag : 0, pos, ksize, vsize});
    data += e.key.size() + e.value.size();
  }
  for (const Entry& e : entries) out += e.key + e.value;
  return out;
}

// A branch page image; each child is named by its first key.
inline std::string BranchImage(uint64_t id, const std::vector<std::pair<std::string, uint64_t>>& children) {
  std::string out;
  Append(&out, format::PageHeader{id, format::kBranchPage, static_cast<uint16_t>(children.size()), 0});
  uint64_t data = format::kElementSize * children.size();
  for (size_t i = 0; i < children.size(); ++i) {
    uint32_t pos = static_cast<uint32_t>(data - format::kElementSize * i);
    Append(&out, format::BranchElement{pos, static_cast<uint32_t>(children[i].first.size()), children[i].second});
    data += children[i].first.size();
  }
  for (const auto& [key, pgid] : children) out += key;
  return out;
}

// The value of a nested bucket with its own root page.
inline std::string BucketValue(uint64_t root) {
  std::string out;
  Append(&out, format::BucketHeader{root, 0});
  return out;
}

// The value of an inline bucket holding `entries`.
inline std::string InlineBucket(const std::vector<Entry>& entries) {
  return BucketValue(0) + LeafImage(0, entries);
}

class HandFile {
 public:
  HandFile& Leaf(uint64_t id, const std::vector<Entry>& entries) { return Put(id, LeafImage(id, entries)); }
  HandFile& Branch(uint64_t id, const std::vector<std::pair<std::string, uint64_t>>& children) {
    return Put(id, BranchImage(id, children));
  }
  HandFile& Freelist(uint64_t id, const std::vector<uint64_t>& ids) {
    std::string out;
    Append(&out, format::PageHeader{id, format::kFreelistPage, static_cast<uint16_t>(ids.size()), 0});
    for (uint64_t free : ids) Append(&out, free);
    return Put(id, out);
  }

  // Writes the pages with both metas naming `root` and `freelist`; pgid is
  // the page after the last one given.
  void Write(const std::string& path, uint64_t root, uint64_t freelist) const {
    uint64_t pgid = pages_.empty() ? 2 : pages_.rbegin()->first + Span(pages_.rbegin()->second);
    std::string file(pgid * kHandPage, '\0');
    for (uint64_t txid = 0; txid < 2; ++txid) {
      format::Meta m{format::kMagic, format::kVersion, kHandPage, 0, root, 0, freelist, pgid, txid, 0};
      m.checksum = format::MetaChecksum(m);
      std::string meta;
      Append(&meta, format::PageHeader{txid, format::kMetaPage, 0, 0});
      Append(&meta, m);
      file.replace(txid * kHandPage, meta.size(), meta);
    }
    for (const auto& [id, image] : pages_) file.replace(id * kHandPage, image.size(), image);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  }

 private:
  static uint64_t Span(const std::string& image) { return format::PagesFor(image.size(), kHandPage); }

  // Sets the overflow of an image larger than a page.
  HandFile& Put(uint64_t id, std::string image) {
    auto overflow = static_cast<uint32_t>(Span(image) - 1);
    std::memcpy(image.data() + offsetof(format::PageHeader, overflow), &overflow, sizeof overflow);
    pages_[id] = std::move(image);
    return *this;
  }

  std::map<uint64_t, std::string> pages_;
};

}  // namespace vesk::store::testing
