// Reading the command line into Settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/params.h"
#include "config/secrets.h"

namespace vesk::config {

// Parses the options (arguments after the program name), writes the settings
// printout and any diagnostics to `err`, fills `p` and sets the logger's
// level. Returns the exit status when the process must stop: 2 for an option
// that is not known or lacks its value, 1 for a missing required option or
// a bad endpoint, 0 after -h/-help. An empty result means start-up goes on.
std::optional<int> ParseFlags(const std::vector<std::string>& args, Params& p, std::string& err);

// The first secret given a value among the options, read as ParseFlags reads
// them (a service refuses such options: its command line is readable by
// every local user).
std::optional<SecretSource> SecretAmongOptions(const std::vector<std::string>& args);

}  // namespace vesk::config
