/*
 * Case-insensitive header lookup and splitting of the request target for the plain request values.
 */
#include "sandbox/http.h"

#include <algorithm>

namespace vesk::sandbox {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Lowers ASCII letters only; other bytes, UTF-8 included, compare exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view HttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (EqualsIgnoringCase(n, name)) return v;
  }
  // An absent header and an empty header value read the same.
  return {};
}

// With no '?', find gives npos and the whole target is kept.
std::string_view HttpRequest::Path() const { return std::string_view(target).substr(0, target.find('?')); }

}  // namespace vesk::sandbox
