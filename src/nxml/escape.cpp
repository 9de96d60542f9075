#include "nxml/escape.h"

#include "nxml/utf8.h"

namespace vesk::nxml::detail {
namespace {

bool InXMLRange(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::string_view Replacement(const Rune& r) {
  switch (r.value) {
    case '"': return "&#34;";
    case '\'': return "&#39;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\t': return "&#x9;";
    case '\n': return "&#xA;";
    case '\r': return "&#xD;";
    default: break;
  }
  if (!r.valid || !InXMLRange(r.value)) return "\xEF\xBF\xBD";  // U+FFFD
  return {};
}

}  // namespace

void AppendEscaped(Buffer& out, std::string_view text) {
  std::size_t copied = 0;  // text[copied, i) is written as it is
  for (std::size_t i = 0; i < text.size();) {
    const Rune r = DecodeRune(text.substr(i));
    const std::string_view replacement = Replacement(r);
    if (!replacement.empty()) {
      out.Append(text.substr(copied, i - copied));
      out.Append(replacement);
      copied = i + r.width;
    }
    i += r.width;
  }
  out.Append(text.substr(copied));
}

}  // namespace vesk::nxml::detail
