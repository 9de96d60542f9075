/*
 * Parses scalar field values from text; numbers and flags ignore surrounding white space, and a
 * failure leaves the value unchanged.
 */
#include "xml/values.h"

#include <array>
#include <charconv>
#include <system_error>

namespace vesk::xml {

namespace {

// Blank text gives an empty view, which the readers take as 0 or false.
std::string_view TrimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

Error Invalid(std::string_view what, std::string_view text) {
  std::string msg = "invalid ";
  msg += what;
  msg += " \"";
  msg += text;
  msg += '"';
  return Error::New(std::move(msg));
}

// from_chars takes no plus sign, while decimal text may carry one.
std::string_view DropPlus(std::string_view s) {
  // "+5" becomes "5"; a lone "+" or "+-5" keeps its sign, so from_chars rejects it.
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  return s;
}

template <class N>
Error ReadNumber(std::string_view text, N& value, std::string_view what) {
  const std::string_view s = DropPlus(TrimSpace(text));
  if (s.empty()) {
    value = 0;
    return Error();
  }
  N parsed{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
  // Trailing characters ("12abc") and values out of the type's range both fail; the message quotes
  // the text as given, white space included.
  if (ec != std::errc() || end != s.data() + s.size()) return Invalid(what, text);
  value = parsed;
  return Error();
}

}  // namespace

Error ReadText(std::string_view text, int32_t& value) { return ReadNumber(text, value, "integer"); }

Error ReadText(std::string_view text, float& value) { return ReadNumber(text, value, "number"); }

Error ReadText(std::string_view text, bool& value) {
  static constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "true", "TRUE", "True"};
  // The empty string is among the false spellings, so blank text reads as false.
  static constexpr std::array<std::string_view, 7> kFalse = {"", "0", "f", "F", "false", "FALSE", "False"};
  const std::string_view s = TrimSpace(text);
  for (std::string_view t : kTrue) {
    if (s == t) {
      value = true;
      return Error();
    }
  }
  for (std::string_view f : kFalse) {
    if (s == f) {
      value = false;
      return Error();
    }
  }
  return Invalid("flag", text);
}

Error ReadText(std::string_view text, models::VeskTime& value) {
  auto parsed = models::VeskTime::ParseXML(text);
  // The parse error is passed on as it is, without wrapping.
  if (!parsed.ok()) return parsed.error();
  value = *parsed;
  return Error();
}

}  // namespace vesk::xml
