// Regular expressions (ECMAScript syntax) for tests, compiled in one source
// of their own: <regex> costs every source that includes it seconds of
// build under the sanitizers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesk::test {

// Whether the whole text matches the pattern.
bool FullMatch(std::string_view text, std::string_view pattern);

// Whether some part of the text matches the pattern.
bool Search(std::string_view text, std::string_view pattern);

// Every match, in order: group `group` of each (0: the whole match).
std::vector<std::string> FindAll(std::string_view text, std::string_view pattern, int group = 0);

// The text with every match replaced by `format` ("$1" names a group).
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view format);

}  // namespace vesk::test
