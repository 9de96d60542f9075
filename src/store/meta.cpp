#include "store/meta.h"

namespace vesk::store::internal {

bool ValidPageSize(uint64_t page_size) {
  return page_size >= 1024 && page_size <= 65536 && (page_size & (page_size - 1)) == 0;
}

Status DecodeMeta(const uint8_t* page, uint64_t avail, format::Meta* out) {
  if (avail < format::kPageHeaderSize + sizeof(format::Meta)) return Status::InvalidDatabase();
  auto m = format::Load<format::Meta>(page + format::kPageHeaderSize);
  if (m.magic != format::kMagic) return Status::InvalidDatabase();
  if (m.version != format::kVersion) return Status::VersionMismatch();
  if (m.checksum != 0 && m.checksum != format::MetaChecksum(m)) return Status::ChecksumError();
  if (!ValidPageSize(m.page_size)) return Status::InvalidDatabase();
  *out = m;
  return Status::OK();
}

void EncodeMetaPage(format::Meta m, uint8_t* page) {
  m.checksum = format::MetaChecksum(m);
  format::Store(page, format::PageHeader{m.txid % 2, format::kMetaPage, 0, 0});
  format::Store(page + format::kPageHeaderSize, m);
}

}  // namespace vesk::store::internal
