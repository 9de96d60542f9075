/*
 * Thin wrappers over std::regex using its default ECMAScript grammar. Each call compiles its
 * pattern anew, and an invalid pattern makes std::regex throw std::regex_error.
 */
#include "support/pattern.h"

#include <regex>

namespace vesk::test {

bool FullMatch(std::string_view text, std::string_view pattern) {
  return std::regex_match(text.begin(), text.end(), std::regex(pattern.begin(), pattern.end()));
}

bool Search(std::string_view text, std::string_view pattern) {
  return std::regex_search(text.begin(), text.end(), std::regex(pattern.begin(), pattern.end()));
}

std::vector<std::string> FindAll(std::string_view text, std::string_view pattern, int group) {
  const std::regex re(pattern.begin(), pattern.end());
  std::vector<std::string> out;
  // The iterator is bounded by the view's end pointer, so the text needs no terminating null; a
  // group that took no part in a match yields an empty string.
  for (std::cregex_iterator it(text.data(), text.data() + text.size(), re), end; it != end; ++it) {
    out.push_back((*it)[group].str());
  }
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view format) {
  std::string out;
  std::regex_replace(std::back_inserter(out), text.begin(), text.end(), std::regex(pattern.begin(), pattern.end()),
                     std::string(format));
  return out;
}

}  // namespace vesk::test
