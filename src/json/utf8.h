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
std::size_t SequenceLength(const unsigned char* p, const unsigned char* end);

// Replaces s's contents by text, each byte that starts no well-formed
// sequence replaced by U+FFFD.
void AssignValidUTF8(std::string& s, std::string_view text);

}  // namespace vesk::json::detail
