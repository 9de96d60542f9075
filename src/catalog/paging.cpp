/*
 * Applies RecordPaging's rules for admitting a page and moving the offset.
 */
#include "catalog/paging.h"

#include <string>

namespace vesk::catalog {

Result<bool> RecordPaging::Admit(int64_t received, int64_t total) const {
  if (received > 0) return true;
  if (offset_ == 0 && total <= 0) return false;
  return Error::New("no record at offset " + std::to_string(offset_) + " of total " + std::to_string(total));
}

bool RecordPaging::Advance(int64_t received, int64_t total) {
  // Offset 100, received 50, total 150: the offset becomes 150, and false ends the listing.
  offset_ += received;
  return offset_ < total;
}

}  // namespace vesk::catalog
