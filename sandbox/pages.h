// One page of a list answer: which records it holds and the total, count
// and offset attributes it carries, as the request asked or as a shaping
// rule bends them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sandbox/rules.h"
#include "sandbox/xml_out.h"

namespace vesk::sandbox {

struct PagePlan {
  uint64_t first = 0;    // the number of the first record on the page
  uint64_t records = 0;  // how many follow it
  // The attributes written.
  int64_t total = 0;
  int64_t count = 0;
  int64_t offset = 0;
};

// The form of the answer's time values; a name of no form is the service form.
TimeForm TimesOf(const Shaping& s);

// The page at `offset` of a list of `total` records, `count` asked for:
// the records that exist from the offset on, at most `count` (or the
// shaping's `records`) and at most the shaping's cap; the attributes true
// (the count that of the records written, plus `extra_count`) unless the
// shaping lies.
PagePlan PlanPage(uint64_t total, uint64_t offset, uint64_t count, const Shaping& s, int64_t extra_count = 0);

// Writes the list element `name` with the plan's attributes and, for each
// record n on the page, write(n).
template <class Write>
void WritePage(XmlOut& w, std::string_view name, const PagePlan& p, const Write& write) {
  w.Open(
      name,
      {{"total", std::to_string(p.total)}, {"count", std::to_string(p.count)}, {"offset", std::to_string(p.offset)}});
  for (uint64_t n = p.first; n < p.first + p.records; ++n) write(n);
  w.Close(name);
}

}  // namespace vesk::sandbox
