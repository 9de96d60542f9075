// Settings files of NAME=value lines, the form of systemd's environment files,
// read strictly: a line is blank, a comment (its first non-blank character
// '#'), or a name (letters, digits and underscores, not starting with a
// digit) at the start of the line, '=' and the value as written up to the
// line's end. Lines end in LF or CRLF; a UTF-8 byte order mark at the start
// is skipped. Anything else is an error naming the file and the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vesk::config {

struct EnvEntry {
  std::string name;
  std::string value;
  int line = 0;  // 1 for the first
};

// The entries of `text`, in their order; `file` names the file in errors.
// Refused besides malformed lines: a value in quotes (they would not be
// removed), a value ending in a blank (which an editor does not show), a
// name set twice, and a file saved as UTF-16.
Result<std::vector<EnvEntry>> ParseEnvFile(std::string_view text, std::string_view file);

}  // namespace vesk::config
