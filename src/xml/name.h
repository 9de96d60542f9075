// Names are matched by their local part, the text after the first colon
// (the prefix, and so the namespace, plays no part). A key made of the
// length and the first and last characters settles most mismatches without
// a string comparison.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vesk::xml {

constexpr uint32_t NameKey(std::string_view local) {
  if (local.empty()) return 0;
  return static_cast<uint32_t>(local.size()) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(local.front())) << 8 |
         static_cast<uint8_t>(local.back());
}

struct LocalName {
  std::string_view text;
  uint32_t key;  // NameKey(text)
};

// a == b for names, which are short: compared a word at a time inline
// rather than through a call.
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

constexpr LocalName LocalNameOf(std::string_view qualified) {
  const auto colon = qualified.find(':');
  const std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
  return LocalName{local, NameKey(local)};
}

}  // namespace vesk::xml
