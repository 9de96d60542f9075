/*
 * Reads request headers, query keys and route parameters, and edits response headers. Header names
 * match without regard to case, route parameters match exactly, and query keys are percent-decoded
 * before comparing.
 */
#include <algorithm>

#include "httpserver/server.h"
#include "httpserver/text.h"

namespace vesk::http {

// The first matching line wins; an absent header and an empty one both give an empty view.
std::string_view Request::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (EqualsIgnoreCase(n, name)) return v;
  }
  return {};
}

bool Request::HasQueryParam(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    // A pair without '=' is all key, so "?debug" matches "debug"; a key that fails to decode is
    // skipped.
    std::optional<std::string> key = PercentDecode(pair.substr(0, pair.find('=')), true);
    if (key && *key == name) return true;
  }
  return false;
}

std::string_view Request::Param(std::string_view name) const {
  for (const auto& [n, v] : params) {
    if (n == name) return v;
  }
  return {};
}

void Response::Set(std::string name, std::string value) {
  auto same = [&](const auto& h) { return EqualsIgnoreCase(h.first, name); };
  auto first = std::ranges::find_if(headers, same);
  if (first == headers.end()) {
    headers.emplace_back(std::move(name), std::move(value));
    return;
  }
  // The first line keeps its own spelling of the name: with "x-id" present, Set("X-Id", v) leaves
  // "x-id: v".
  first->second = std::move(value);
  // Later lines of the same name go; the first keeps its place.
  auto tail = std::remove_if(first + 1, headers.end(), same);
  headers.erase(tail, headers.end());
}

void Response::Add(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
}

}  // namespace vesk::http
