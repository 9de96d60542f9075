/*
 * Builds the status line that callers show from the one received. StatusLine drops the protocol
 * version and keeps the code and the peer's reason. When the peer sent no reason, it falls back on
 * ReasonPhrase's linear lookup in the fixed table.
 */
#include "remote/status_line.h"

#include <array>
#include <charconv>
#include <utility>

namespace vesk::remote {
namespace {

// RFC 9110 section 15, with the codes of its companions still in use.
constexpr auto kPhrases = std::to_array<std::pair<int, std::string_view>>({
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
});

std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kBlank = " \t\r\n";
  const auto first = s.find_first_not_of(kBlank);
  // An all-blank string has no last non-blank either, so it returns empty here rather than
  // computing a length from npos.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlank) - first + 1);
}

}  // namespace

std::string_view ReasonPhrase(int code) {
  // Linear scan over the table; a code absent from it, such as 418, gives the empty phrase.
  for (const auto& [c, phrase] : kPhrases) {
    if (c == code) return phrase;
  }
  return {};
}

std::string StatusLine(std::string_view received) {
  // "HTTP/<version> <code>[ <reason>]"
  std::string_view rest = Trimmed(received);
  const auto version_end = rest.find(' ');
  // Without a space there is no code: "HTTP/1.1" leaves rest empty and the result is the empty
  // line.
  rest = version_end == std::string_view::npos ? std::string_view{} : Trimmed(rest.substr(version_end));
  const auto code_end = rest.find(' ');
  const std::string_view code = rest.substr(0, code_end);
  // For "HTTP/2 503 \r\n" the earlier trim already leaves "503", so code_end is npos and the
  // reason is empty.
  const std::string_view reason = code_end == std::string_view::npos ? std::string_view{} : Trimmed(rest.substr(code_end));
  std::string line(code);
  int number = 0;
  // The standard phrase is used only when the whole code parses: "50x" stops at 'x', so the line
  // stays "50x" with no phrase.
  const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), number);
  const std::string_view phrase =
      !reason.empty() ? reason : ec == std::errc{} && end == code.data() + code.size() ? ReasonPhrase(number) : "";
  // The separating blank is added only together with a phrase, so the line never ends in one.
  if (!phrase.empty()) line.append(" ").append(phrase);
  return line;
}

}  // namespace vesk::remote
