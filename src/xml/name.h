// Names are matched by their local part, the text after the first colon
// (the prefix, and so the namespace, plays no part). Names come from the
// parsed tree as NUL-terminated text; they are compared in place, without
// measuring them first.
#pragma once

#include <string_view>

namespace vesk::xml {

// The local part of a NUL-terminated qualified name.
inline const char* LocalPart(const char* qualified) {
  for (const char* p = qualified; *p != '\0'; ++p) {
    if (*p == ':') return p + 1;
  }
  return qualified;
}

// name == local, where name holds no NUL: a mismatch, the end of local
// included, stops the comparison at once.
inline bool SameLocalName(std::string_view name, const char* local) {
  for (const char c : name) {
    if (*local != c) return false;
    ++local;
  }
  return *local == '\0';
}

}  // namespace vesk::xml
