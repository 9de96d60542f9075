// Text on its way to standard error, which is often a terminal: every
// control character is written as a backslash escape, so that text from
// outside (names and answers of the remote service above all) stays on its
// own line and cannot drive the terminal. The logger escapes every message
// this way; diagnostics written straight to standard error escape the
// outside text they carry.
#pragma once

#include <string>
#include <string_view>

namespace vesk::log {

// Appends text with these escapes: \n \r \t, \\ for the backslash itself,
// \xNN for the other C0 controls, DEL and each byte that is not part of
// well-formed UTF-8, \uNNNN for the C1 controls and the Unicode line and
// paragraph separators. A quote other than '\0' is escaped as \" (or \').
// Everything else, well-formed UTF-8 included, is kept as it is.
void AppendEscaped(std::string& out, std::string_view text, char quote = '\0');

// The text escaped as above, without quotes.
std::string Escaped(std::string_view text);

}  // namespace vesk::log
