// Whether standard error is a terminal that shows colours, written as escape
// sequences; the log writes the key=value form otherwise.
#pragma once

namespace vesk::log::detail {

// On Windows, a console that takes its virtual-terminal mode (switched on here).
bool ErrorStreamShowsColours();

}  // namespace vesk::log::detail
