// Text as a JSON string in this service's byte form.
#pragma once

#include <string_view>

#include "json/buffer.h"

namespace vesk::json::detail {

// Writes s as a quoted JSON string. Escaped: quotation mark, backslash and
// control characters (\n \r \t in short form, the others as \u00xx), "<",
// ">" and "&" (so stored raw XML cannot be mistaken for markup when served),
// and U+2028/U+2029 (line breaks to JavaScript). Bytes that are not valid
// UTF-8 become U+FFFD. Everything else is copied as it is.
void PutString(std::string_view s, Buffer& out);

}  // namespace vesk::json::detail
