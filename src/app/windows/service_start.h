// What the service prepares before its body runs, in this order: the data
// folder (created when missing, its rights set anew, made the working
// directory), the log file in its logs folder, the failure actions, the
// settings file (a commented template written when missing) and the
// credentials folder (created when missing, its rights and its files'
// checked), named in CREDENTIALS_DIRECTORY. The secrets come from there
// alone: one on the service's command line or in the settings file refuses
// the start, one in the environment is ignored with a warning.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace vesk::app {

// The options for the body, the settings file's followed by the command
// line's (which win); or the error that refuses the start.
Result<std::vector<std::string>> PrepareService(const std::wstring& name, const std::vector<std::string>& command_line);

}  // namespace vesk::app
