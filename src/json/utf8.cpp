#include "json/utf8.h"

namespace vesk::json::detail {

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
