/*
 * Splits an environment file into NAME=value entries and stops at the first line that breaks the
 * format, with an error giving the file and the line. ParseEnvFile cuts the text into lines and
 * checks for a reused name. ParseLine checks one line and returns an empty name for a line to
 * skip.
 */
#include "config/env_file.h"

#include "base/utf8.h"

namespace vesk::config {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool NameChar(char c, bool first) {
  return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}

bool IsName(std::string_view s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!NameChar(s[i], i == 0)) return false;
  }
  return true;
}

// An error on one line of the file.
Error At(std::string_view file, int line, const std::string& what) {
  return Error::New(std::string(file) + " line " + std::to_string(line) + ": " + what);
}

// Checks one line; an empty name when it is blank or a comment.
Result<EnvEntry> ParseLine(std::string_view text, int line, std::string_view file) {
  size_t first = 0;
  while (first < text.size() && Blank(text[first])) ++first;
  // Blanks may come before a comment but not before a name: the name runs from the line's start to
  // the first '=', so "  A=1" fails IsName on its blanks.
  if (first == text.size() || text[first] == '#') return EnvEntry{};
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return At(file, line, "expected NAME=value");
  const std::string_view name = text.substr(0, eq);
  if (!IsName(name)) {
    return At(file, line, "\"" + std::string(name) +
                              "\" is not a variable name (letters, digits and underscores, not starting with a digit, "
                              "at the start of the line, no blank before the '=')");
  }
  // The value is everything after the first '=', so "A=b=c" gives "b=c", and "A=" gives an empty
  // value, which is kept.
  const std::string_view value = text.substr(eq + 1);
  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
    return At(file, line, "the value of " + std::string(name) + " is in quotes, which would be kept as part of it: " +
                              "write the value without them");
  }
  if (!value.empty() && Blank(value.back())) {
    return At(file, line, "the value of " + std::string(name) + " ends in a blank: remove it");
  }
  return EnvEntry{std::string(name), std::string(value), line};
}

}  // namespace

Result<std::vector<EnvEntry>> ParseEnvFile(std::string_view text, std::string_view file) {
  // Checked before the UTF-8 mark: either UTF-16 byte order mark makes the whole file an error.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return Error::New(std::string(file) + " is saved as UTF-16 (\"Unicode\"): save it as UTF-8");
  }
  if (text.starts_with(utf8::kByteOrderMark)) text.remove_prefix(utf8::kByteOrderMark.size());
  std::vector<EnvEntry> entries;
  int line = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted too, so a reported line number matches the line in an
    // editor.
    ++line;
    const size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    // A last line without LF is still read; a final LF ends the loop without counting an empty
    // line after it.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (one.ends_with('\r')) one.remove_suffix(1);
    Result<EnvEntry> entry = ParseLine(one, line, file);
    if (!entry.ok()) return entry.error();
    if (entry->name.empty()) continue;
    // Each name is compared with every earlier one, so the error names the line of the first
    // setting as well.
    for (const EnvEntry& earlier : entries) {
      if (earlier.name == entry->name) {
        return At(file, line, entry->name + " is set again (first on line " + std::to_string(earlier.line) + ")");
      }
    }
    entries.push_back(std::move(entry).value());
  }
  return entries;
}

}  // namespace vesk::config
