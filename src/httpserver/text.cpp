/*
 * Two ASCII text helpers share one lowercasing step: a case-insensitive comparison, and a
 * percent-decoder that rejects any '%' not followed by two hex digits.
 */
#include "httpserver/text.h"

#include <algorithm>

namespace vesk::http {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Answers 0 to 15, or -1 for a non-hex char; letters are lowercased first, so 'A' and 'a' both
// give 10.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // std::ranges::equal compares the lengths as well, so "ab" and "abc" are unequal.
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::optional<std::string> PercentDecode(std::string_view s, bool plus_as_blank) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // Fewer than three chars left means a cut-off escape: for "%4" at the end, s.size() - i is
      // 2.
      if (s.size() - i < 3) return std::nullopt;
      int hi = HexValue(s[i + 1]);
      int lo = HexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // For "%2F": hi is 2 and lo is 15, so 2 * 16 + 15 gives 47, which is '/'.
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(plus_as_blank && c == '+' ? ' ' : c);
    }
  }
  return out;
}

}  // namespace vesk::http
