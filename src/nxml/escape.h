// Escaping of element text and attribute values: the five markup characters
// as character references (&#34; &#39; &amp; &lt; &gt;), tab, line feed and
// carriage return as &#x9; &#xA; &#xD;, and a character outside the XML
// character range or a byte that is not valid UTF-8 as U+FFFD. Every other
// character is copied as it is.
#pragma once

#include <string>
#include <string_view>

#include "nxml/buffer.h"

namespace vesk::nxml::detail {

void AppendEscaped(Buffer& out, std::string_view text);

}  // namespace vesk::nxml::detail

namespace vesk::nxml {

// `text` escaped by the rules above, for a value placed into XML text.
std::string Escaped(std::string_view text);

}  // namespace vesk::nxml
