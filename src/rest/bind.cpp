/*
 * Parses request bodies' content types and URL-encoded forms for Bind, and converts single form
 * values into the scalar field types. KindOf picks the decoder, and ParseForm splits the body into
 * ordered name-value pairs, keeping duplicates. Find picks a field's values, and each Scalar
 * overload checks one value and writes its target only when it is valid.
 */
#include "rest/bind.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "httpserver/text.h"

namespace vesk::rest {
namespace {

// ASCII only; bytes outside A to Z, UTF-8 included, pass unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Error Invalid(std::string_view name, const std::string& text, std::string_view what) {
  return Error::New("form field " + std::string(name) + ": \"" + text + "\" is not " + std::string(what));
}

}  // namespace

BodyKind KindOf(const http::Request& req) {
  std::string type = Lower(req.Header("Content-Type"));
  // Parameters and trailing spaces go: "Text/XML ; charset=utf-8" becomes "text/xml".
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  if (type == "application/json") return BodyKind::kJSON;
  if (type == "application/xml" || type == "text/xml") return BodyKind::kXML;
  if (type == "application/x-www-form-urlencoded") return BodyKind::kForm;
  return BodyKind::kOther;
}

Error UnsupportedMediaType(const http::Request& req) {
  return Error::New("unsupported media type \"" + std::string(req.Header("Content-Type")) +
                    "\": send application/json, application/xml or application/x-www-form-urlencoded");
}

Result<FormValues> ParseForm(std::string_view body) {
  FormValues values;
  while (!body.empty()) {
    size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    // A doubled or trailing '&' leaves an empty pair that is skipped, so "a=1&&b" gives ("a","1")
    // and ("b","").
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::optional<std::string> key = http::PercentDecode(pair.substr(0, eq), true);
    std::optional<std::string> value =
        http::PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    // One malformed escape fails the whole form.
    if (!key || !value) return Error::New("form data: malformed escape in \"" + std::string(pair) + "\"");
    values.emplace_back(std::move(*key), std::move(*value));
  }
  return values;
}

namespace form {

std::vector<const std::string*> Find(const FormValues& values, std::string_view name) {
  std::vector<const std::string*> exact, folded;
  for (const auto& [k, v] : values) {
    if (k == name) {
      exact.push_back(&v);
    } else if (http::EqualsIgnoreCase(k, name)) {
      folded.push_back(&v);
    }
  }
  // Exact matches win outright: with both "Name" and "name" sent, asking for "name" ignores
  // "Name".
  return exact.empty() ? folded : exact;
}

Error Scalar(std::string_view, const std::string& text, std::string& out) {
  out = text;
  return Error();
}

Error Scalar(std::string_view name, const std::string& text, int32_t& out) {
  // An empty value reads as zero, not as an error.
  if (text.empty()) {
    out = 0;
    return Error();
  }
  int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars takes no '+' or blanks and reports overflow, so "+5" and "2147483648" both fail.
  if (ec != std::errc() || end != text.data() + text.size()) return Invalid(name, text, "a 32-bit integer");
  out = v;
  return Error();
}

Error Scalar(std::string_view name, const std::string& text, float& out) {
  if (text.empty()) {
    out = 0;
    return Error();
  }
  char* end = nullptr;
  // Cleared first, since strtof only sets errno on failure, such as a value out of range.
  errno = 0;
  float v = std::strtof(text.c_str(), &end);
  // The end must reach the whole text, so "1.5x" fails, while leading blanks are skipped by
  // strtof.
  if (errno != 0 || end != text.c_str() + text.size()) return Invalid(name, text, "a number");
  out = v;
  return Error();
}

Error Scalar(std::string_view name, const std::string& text, bool& out) {
  std::string t = Lower(text);
  // Empty counts as false, and case is ignored, so "TRUE" and "F" are both accepted.
  if (t.empty() || t == "false" || t == "0" || t == "f") {
    out = false;
  } else if (t == "true" || t == "1" || t == "t") {
    out = true;
  } else {
    return Invalid(name, text, "true or false");
  }
  return Error();
}

Error Scalar(std::string_view name, const std::string& text, models::VeskTime& out) {
  Result<models::VeskTime> t = models::VeskTime::ParseRFC3339(text);
  // The parser's own error is replaced by the field's name and text.
  if (!t.ok()) return Invalid(name, text, "a time in RFC 3339 form");
  out = *t;
  return Error();
}

}  // namespace form
}  // namespace vesk::rest
