// What the body of every list request begins and ends with. The enterprise
// modules write the rest (what is listed) between the two. One element per
// line after a line break; values are escaped. The tags of the transaction
// id, the page size and the page start are the paging markers, written once
// each: the next page's request is made by replacing what stands between
// them in a copy of the body.
#pragma once

#include <string>
#include <string_view>

namespace vesk::application {

// A list's begin date is a day (year-month-day) taken from its start in the
// remote service's zone, whatever the machine's zone.
inline constexpr std::string_view kDayStart = "T00:00:00+03:00";

// The operation element opened, a fresh transaction id, the initiator's
// login and the first page of `count` records, each on its own line.
std::string ListRequestStart(std::string_view operation, std::string_view login, int count);
// The operation element closed.
std::string ListRequestEnd(std::string_view operation);

}  // namespace vesk::application
