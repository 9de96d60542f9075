/*
 * Validates, encodes and chooses the meta record that follows the page header of pages 0 and 1.
 * ReadPageSize reads page 0 to learn the page size the file is read with. ReadFileMetas or
 * ReadMetas then decode both metas at that size, and MetaPair::Current answers the newer valid
 * one. StateBytes uses that meta's pgid to bound how much of the file is mapped.
 */
#include "store/meta.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vesk::store::internal {

bool ValidPageSize(uint64_t page_size) {
  // x & (x - 1) is zero only for a power of two: 4096 & 4095 is 0, while 3000 fails; 0 is excluded
  // by the lower bound.
  return page_size >= 1024 && page_size <= 65536 && (page_size & (page_size - 1)) == 0;
}

Status DecodeMeta(const uint8_t* page, uint64_t avail, format::Meta* out) {
  if (avail < format::kPageHeaderSize + sizeof(format::Meta)) return Status::InvalidDatabase();
  auto m = format::Load<format::Meta>(page + format::kPageHeaderSize);
  if (m.magic != format::kMagic) return Status::InvalidDatabase();
  if (m.version != format::kVersion) return Status::VersionMismatch();
  // A zero checksum is accepted without being compared.
  if (m.checksum != 0 && m.checksum != format::MetaChecksum(m)) return Status::ChecksumError();
  if (!ValidPageSize(m.page_size)) return Status::InvalidDatabase();
  *out = m;
  return Status::OK();
}

void EncodeMetaPage(format::Meta m, uint8_t* page) {
  m.checksum = format::MetaChecksum(m);
  // The header names page txid % 2, so even and odd transaction numbers alternate between the two
  // meta pages.
  format::Store(page, format::PageHeader{m.txid % 2, format::kMetaPage, 0, 0});
  format::Store(page + format::kPageHeaderSize, m);
}

Status ReadPageSize(File& file, uint32_t fallback, uint32_t* page_size) {
  uint8_t head[format::kPageHeaderSize + sizeof(format::Meta)];
  size_t got = 0;
  if (Status s = file.Read(0, sizeof head, head, &got); !s.ok()) return s;
  format::Meta m;
  *page_size = DecodeMeta(head, got, &m).ok() ? m.page_size : fallback;
  return Status::OK();
}

MetaPair ReadMetas(const uint8_t* data, uint64_t size, uint32_t page_size) {
  MetaPair p;
  for (int i = 0; i < 2; ++i) {
    uint64_t at = uint64_t(i) * page_size;
    // A meta page lying beyond the bytes read counts as an invalid database.
    p.status[i] = at < size ? DecodeMeta(data + at, size - at, &p.meta[i]) : Status::InvalidDatabase();
    if (p.status[i].ok() && p.meta[i].page_size != page_size) {
      p.status[i] = Status::Corruption("records page size " + std::to_string(p.meta[i].page_size) +
                                       ", not " + std::to_string(page_size));
    }
  }
  if (p.status[0].ok() && p.status[1].ok()) {
    // With equal txids, meta 1 is chosen.
    p.current = p.meta[0].txid > p.meta[1].txid ? 0 : 1;
  } else if (p.status[0].ok() || p.status[1].ok()) {
    p.current = p.status[0].ok() ? 0 : 1;
  }
  return p;
}

Status ReadFileMetas(File& file, uint32_t page_size, MetaPair* out) {
  std::vector<uint8_t> head(2 * size_t{page_size});
  size_t got = 0;
  if (Status s = file.Read(0, head.size(), head.data(), &got); !s.ok()) return s;
  *out = ReadMetas(head.data(), got, page_size);
  return Status::OK();
}

uint64_t StateBytes(const format::Meta& m, uint64_t file_size, uint32_t page_size) {
  // With pgid 10 and a file of 8 pages, 8 pages are taken; with pgid 1, kMetaPages pages are still
  // taken.
  uint64_t pages = std::min(m.pgid, file_size / page_size);
  return std::max(pages, format::kMetaPages) * page_size;
}

Status MetaPair::Current(format::Meta* out) const {
  // `out` is left untouched when neither meta is valid.
  if (current < 0) return status[0];
  *out = meta[current];
  return Status::OK();
}

}  // namespace vesk::store::internal
