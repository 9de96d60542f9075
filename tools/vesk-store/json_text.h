// Store keys and values as JSON strings. Valid UTF-8 passes through (with the
// usual escapes for quotes, backslashes and control characters); every byte
// that is not part of valid UTF-8 becomes \u00XX with the byte's value. That
// keeps the output valid JSON, at the price that such a byte reads the same
// as the character U+00XX.
#pragma once

#include <string>
#include <string_view>

namespace vesk::store::tool {

void AppendJsonString(std::string* out, std::string_view bytes);

}  // namespace vesk::store::tool
