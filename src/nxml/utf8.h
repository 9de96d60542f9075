// Decoding one character of UTF-8 text, strictly: overlong forms, surrogates
// and values above U+10FFFF are not valid, and a byte that does not start a
// valid sequence decodes as the replacement character with width 1, so that
// every invalid byte is met on its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace vesk::nxml::detail {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Rune {
  char32_t value;
  std::size_t width;  // bytes taken, at least 1
  bool valid;         // false: value is kReplacement for one invalid byte
};

// text must not be empty.
Rune DecodeRune(std::string_view text);

}  // namespace vesk::nxml::detail
