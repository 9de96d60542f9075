#include "log/escape.h"

#include <cstdint>

#include "base/utf8.h"

namespace vesk::log {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendByte(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

void AppendCodePoint(std::string& out, uint32_t cp) {
  out += "\\u";
  // Four hex digits always suffice, since every code point escaped here is at most 0x2029.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
}

// C1 controls, and the two characters Unicode defines as line breaks.
bool EscapedCodePoint(uint32_t cp) { return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

}  // namespace

void AppendEscaped(std::string& out, std::string_view text, char quote) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      uint32_t cp = 0;
      const size_t n = utf8::Decode(text, i, cp);
      // A byte that starts no sequence is escaped alone, so the byte after it gets its own chance
      // to start one.
      if (n == 0) {
        AppendByte(out, c);
        ++i;
      } else {
        if (EscapedCodePoint(cp)) {
          AppendCodePoint(out, cp);
        } else {
          out.append(text.substr(i, n));
        }
        i += n;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      AppendByte(out, c);
    } else {
      if (quote != '\0' && c == static_cast<unsigned char>(quote)) out += '\\';
      out += static_cast<char>(c);
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

}  // namespace vesk::log
