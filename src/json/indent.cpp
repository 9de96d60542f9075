/*
 * Re-indents compact JSON in one pass with a depth counter that grows at each non-empty object or
 * array and shrinks at each closer; white space outside strings is dropped and each line break is
 * emitted here.
 */
#include <string>
#include <string_view>

#include "json/json.h"

namespace vesk::json {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void NewLine(int depth, std::string& out) {
  out.push_back('\n');
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Index of the first character at or after i that is not white space.
std::size_t SkipSpace(std::string_view s, std::size_t i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

}  // namespace

void Indent(std::string_view s, std::string& out) {
  out.reserve(out.size() + s.size() * 2);
  int depth = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    switch (c) {
      case '"': {  // copy the string, escapes included, as it is
        const std::size_t start = i++;
        while (i < s.size() && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
        out.append(s.substr(start, i - start + 1));
        break;
      }
      case '{':
      case '[': {
        const std::size_t next = SkipSpace(s, i + 1);
        // Looks past white space, so "[ ]" also prints as []; i moves onto the closer so the loop
        // does not see it again.
        if (next < s.size() && s[next] == (c == '{' ? '}' : ']')) {  // empty stays on one line
          out.push_back(c);
          out.push_back(s[next]);
          i = next;
        } else {
          out.push_back(c);
          NewLine(++depth, out);
        }
        break;
      }
      case '}':
      case ']':
        // The closer goes back a level: at depth 1, "}" starts a line with no indent.
        NewLine(--depth, out);
        out.push_back(c);
        break;
      case ',':
        out.push_back(',');
        NewLine(depth, out);
        break;
      case ':':
        out.append(": ");
        break;
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        break;
      default:
        out.push_back(c);
    }
  }
}

}  // namespace vesk::json
