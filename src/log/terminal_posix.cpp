#include <unistd.h>

#include "log/terminal.h"

namespace vesk::log::detail {

bool ErrorStreamShowsColours() { return isatty(STDERR_FILENO) == 1; }

}  // namespace vesk::log::detail
