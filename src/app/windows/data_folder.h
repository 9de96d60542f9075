// The service's data folder, %ProgramData%\Vesk Gateway: its working
// directory, with the three store files, the settings file, the credentials
// folder and the logs. It holds the operator's business data, so only
// SYSTEM and Administrators may use it: a protected access list, inherited
// by everything inside, set anew at each start.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/error.h"

namespace vesk::app {

// The rights of the data folder, in SDDL: SYSTEM and Administrators full
// control, inherited by folders and files, nothing from the parent.
inline constexpr std::wstring_view kPrivateRights = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// %ProgramData%\Vesk Gateway.
Result<std::filesystem::path> DataFolder();

// Creates `folder` when missing and gives it kPrivateRights.
Error MakePrivateFolder(const std::filesystem::path& folder);

}  // namespace vesk::app
