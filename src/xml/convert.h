// Converting text of a named encoding to UTF-8: with the C library's iconv
// on POSIX, with Windows' code pages on Windows. Errors name the encoding,
// and the offending byte where the system tells it.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vesk::xml::detail {

// The text in UTF-8, kept in storage.
Result<std::string_view> Convert(std::string_view text, std::string_view encoding, std::string& storage);

}  // namespace vesk::xml::detail
