#include "nxml/escape.h"

#include <array>
#include <cstdint>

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

// Printable ASCII that is not markup, and two-byte UTF-8 sequences (U+0080 to
// U+07FF, Cyrillic among them, all within the XML range), are copied as they
// are without decoding: most text is made of them.
enum Byte : uint8_t { kOther, kPlain, kPairLead };
constexpr std::array<uint8_t, 256> kBytes = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = kPlain;
  for (char markup : {'"', '\'', '&', '<', '>'}) t[static_cast<unsigned char>(markup)] = kOther;
  for (int c = 0xC2; c <= 0xDF; ++c) t[c] = kPairLead;
  return t;
}();

}  // namespace

void AppendEscaped(Buffer& out, std::string_view text) {
  std::size_t copied = 0;  // text[copied, i) is written as it is
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const uint8_t kind = kBytes[static_cast<unsigned char>(text[i])];
    if (kind == kPlain) {
      ++i;
      continue;
    }
    if (kind == kPairLead && i + 1 < n && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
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

namespace vesk::nxml {

std::string Escaped(std::string_view text) {
  detail::Buffer out;
  detail::AppendEscaped(out, text);
  return out.Take();
}

}  // namespace vesk::nxml
