// The characters XML allows, checked over the whole body before the parse,
// which does not check them: a body that is not well-formed UTF-8, a raw
// character outside XML's Char production (C0 controls other than tab, line
// feed and carriage return; U+FFFE, U+FFFF), or a character reference that
// names one (&#0;, a surrogate, beyond U+10FFFF) fails with an error naming
// the byte. The parse would turn &#0; into an end of text and cut the value.
#pragma once

#include <string_view>

#include "base/error.h"

namespace vesk::xml {

Error CheckCharacters(std::string_view utf8_body);

}  // namespace vesk::xml
