// Whether only SYSTEM and Administrators can read a file or folder: the
// credentials folder and the secrets in it must not be readable by anyone
// else. Any allow rule that is not inherit-only and grants reading
// (FILE_READ_DATA, GENERIC_READ, GENERIC_ALL or MAXIMUM_ALLOWED) to another
// account counts; so does, as readable by Everyone, a missing or NULL access
// list and an allow rule of a kind not read here. Deny rules are not
// weighed: they never make a reader of anyone.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vesk::app {

// The SID ("S-1-5-32-545") of the first account besides SYSTEM and
// Administrators that may read what `sd` guards; none when there is none.
std::optional<std::string> OtherReader(PSECURITY_DESCRIPTOR sd);

// An error when another account may read `path`: it names `what` (e.g.
// "the credentials folder"), the path, the account and how to fix it.
Error CheckPrivate(const std::filesystem::path& path, std::string_view what);

}  // namespace vesk::app
