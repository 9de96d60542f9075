// A settings.db prepared before the service starts: the stored run-level
// settings are taken as they are at start, so a pause of one second lets
// the workers run within a test instead of after the default minute. The
// settings route refuses so short a pause; only the store takes it.
#pragma once

#include <string>

#include "base/error.h"

namespace vesk::testing {

inline constexpr int kShortWorkerPause = 1;  // seconds

// Writes the default run-level settings with the short worker pause and
// document pages of 100 into the store file at `path` (created if missing).
Error StoreShortPause(const std::string& path);

}  // namespace vesk::testing
