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

// The local part of a NUL-terminated qualified name.
inline LocalName LocalNameOf(const char* qualified) {
  std::string_view name(qualified);
  if (const void* colon = std::memchr(name.data(), ':', name.size())) {
    name.remove_prefix(static_cast<size_t>(static_cast<const char*>(colon) - name.data()) + 1);
  }
  return LocalName{name, NameKey(name)};
}

}  // namespace vesk::xml
