// UTF-8 validity, as both the writer and the reader need it: text that is
// not valid UTF-8 is carried as U+FFFD, one replacement per offending byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::json::detail {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence that starts at p (p < end), or 0
// when the byte at p starts none (stray continuation byte, overlong form,
// surrogate, code point above U+10FFFF, truncated sequence).
inline std::size_t SequenceLength(const unsigned char* p, const unsigned char* end) {
  auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  const std::ptrdiff_t avail = end - p;
  if (c >= 0xC2 && c <= 0xDF) return avail >= 2 && continuation(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (avail < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] > 0x9F) return 0;  // UTF-16 surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (avail < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// Replaces s's contents by text, each byte that starts no well-formed
// sequence replaced by U+FFFD.
void AssignValidUTF8(std::string& s, std::string_view text);

}  // namespace vesk::json::detail
