// The step rule of a listing that asks for pages from where the records
// received so far end, shared by the catalog synchronisations and the
// activity-location listing. The peer pages its own way (it may cap a page
// below the size asked for, or report any total), so the offset moves by
// the records that actually arrived, and a listing ends only once they
// reach the total the last page reports. Remote numbers are taken as 64-bit
// values, so no sum of them overflows.
#pragma once

#include <cstdint>

#include "base/error.h"

namespace vesk::catalog {

class RecordPaging {
 public:
  // Where the next page is asked from: the records received so far.
  int64_t offset() const { return offset_; }

  // Whether a page of `received` records, of a list the page says holds
  // `total`, has records to take (true) or ends the listing as an empty list
  // (false). Only a first answer may be empty, with a total of 0 or none; an
  // empty page anywhere else would leave records unfetched and, asked for
  // again, never move the offset: the error "no record at offset N of total
  // T", which callers put their own prefix before.
  Result<bool> Admit(int64_t received, int64_t total) const;

  // Moves past `received` records taken; false once the total is reached.
  bool Advance(int64_t received, int64_t total);

 private:
  int64_t offset_ = 0;
};

}  // namespace vesk::catalog
