// Reading UTF-8 one character at a time, for the places that must tell
// well-formed text from bytes that are not (escaping for the terminal,
// checking a remote body's characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk::utf8 {

// The byte order mark some editors (Windows' Notepad among them) put at the
// start of a UTF-8 file; it is no part of the text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the well-formed UTF-8 sequence at text[i] (i < size) and
// its code point; 0 when none starts there (a stray or missing continuation
// byte, an overlong form, a surrogate, a code point above U+10FFFF).
inline std::size_t Decode(std::string_view text, std::size_t i, uint32_t& cp) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n;
  uint32_t least;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, least = 0x80, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, least = 0x800, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, least = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (n > text.size() - i) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace vesk::utf8
