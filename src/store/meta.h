// Reading and writing the meta record of pages 0 and 1.
#pragma once

#include <cstdint>

#include "store/format.h"
#include "store/status.h"

namespace vesk::store::internal {

// The page sizes a file may record; anything else cannot have been written by
// this format and would make page arithmetic meaningless.
bool ValidPageSize(uint64_t page_size);

// Validates the meta record of the meta page image at `page` (`avail` bytes
// readable): wrong magic "invalid database", wrong version "version mismatch",
// a non-zero checksum that differs "checksum error".
Status DecodeMeta(const uint8_t* page, uint64_t avail, format::Meta* out);

// Fills a zeroed page image with a meta page for `m` (checksum recomputed).
void EncodeMetaPage(format::Meta m, uint8_t* page);

}  // namespace vesk::store::internal
