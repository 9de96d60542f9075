// The one parse of a body into a tree. Whitespace-only text is kept, since
// an element's own text is taken exactly as sent; CDATA sections stay nodes
// of their own, references are decoded and line ends made "\n".
#pragma once

#include <pugixml.hpp>
#include <string_view>

#include "base/error.h"

namespace vesk::xml {

inline constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// Fails with the parser's description and byte offset when the body is not
// XML or holds no element, and before parsing when its encoding cannot be
// read or it holds a character XML does not allow (xml/encoding.h,
// xml/characters.h).
Error ParseDocument(std::string_view body, pugi::xml_document& doc);

}  // namespace vesk::xml
