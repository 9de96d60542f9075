#include "json/utf8.h"

namespace vesk::json::detail {

namespace {

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  const std::ptrdiff_t avail = end - p;
  if (c >= 0xC2 && c <= 0xDF) return avail >= 2 && Continuation(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (avail < 3 || !Continuation(p[1]) || !Continuation(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] > 0x9F) return 0;  // UTF-16 surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (avail < 4 || !Continuation(p[1]) || !Continuation(p[2]) || !Continuation(p[3])) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

void AssignValidUTF8(std::string& s, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;  // start of the bytes not yet copied
  while (p < end && *p < 0x80) ++p;
  if (p == end) {  // plain ASCII, the common case
    s.assign(text);
    return;
  }
  s.clear();
  while (p < end) {
    const std::size_t n = SequenceLength(p, end);
    if (n != 0) {
      p += n;
      continue;
    }
    s.append(reinterpret_cast<const char*>(run), p - run);
    s.append(kReplacement);
    run = ++p;
  }
  s.append(reinterpret_cast<const char*>(run), p - run);
}

}  // namespace vesk::json::detail
