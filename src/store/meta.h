// Reading and writing the meta record of pages 0 and 1, and choosing the one
// a file is read with; shared by the engine and the checker.
#pragma once

#include <cstdint>

#include "store/env.h"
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

// The page size a file is read with: the one its meta page 0 records when that
// meta is valid, else `fallback` (the machine's).
Status ReadPageSize(File& file, uint32_t fallback, uint32_t* page_size);

// Both meta records of a file mapped at `data`, each validated, and the one in
// use: the newer valid one. A meta recording another page size than the file
// is read with is not valid.
struct MetaPair {
  format::Meta meta[2] = {};
  Status status[2];
  int current = -1;  // index of the meta in use; -1 when neither is valid

  // The meta in use, or with neither valid the error of page 0.
  Status Current(format::Meta* out) const;
};
MetaPair ReadMetas(const uint8_t* data, uint64_t size, uint32_t page_size);

// The same, read from the first two pages of a file at least 2 * page_size
// bytes long, before it is mapped.
Status ReadFileMetas(File& file, uint32_t page_size, MetaPair* out);

// The bytes of a file of `file_size` bytes that the state of `m` lies in:
// its pages below pgid, no more than the file holds and no fewer than the
// meta pages. A file may be longer than that (a growth that could not be
// mapped, or a crash in one, leaves it extended), and mapping only these
// keeps such a file open to a process with room for its state.
uint64_t StateBytes(const format::Meta& m, uint64_t file_size, uint32_t page_size);

}  // namespace vesk::store::internal
