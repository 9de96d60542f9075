// Scalar values read from an element's or an attribute's text. On failure
// the value keeps what it held and the error names the offending text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "models/veskTime.h"

namespace vesk::xml {

// Taken as is. Inline: most fields are texts.
inline Error ReadText(std::string_view text, std::string& value) {
  value.assign(text);
  return Error();
}
// Decimal, surrounding white space ignored; empty text is 0.
Error ReadText(std::string_view text, int32_t& value);
// A single-precision number, surrounding white space ignored; empty text is 0.
Error ReadText(std::string_view text, float& value);
// true/false, 1/0, t/f and their usual capitalisations; empty text is false.
Error ReadText(std::string_view text, bool& value);
// Any xsd:dateTime (VeskTime::ParseXML); empty text fails.
Error ReadText(std::string_view text, models::VeskTime& value);

}  // namespace vesk::xml
