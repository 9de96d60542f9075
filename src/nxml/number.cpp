/*
 * Formats numbers as text with std::to_chars. Integers are written directly. A float is written by
 * taking to_chars' shortest scientific digits and exponent, then laying them out in plain or
 * exponent notation depending on the exponent. A 32-bit value is narrowed to float first, so its
 * digits are the shortest ones at float precision.
 */
#include "nxml/number.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vesk::nxml::detail {
namespace {

template <class N>
void AppendChars(std::string& out, N v) {
  // 32 bytes hold any 64-bit integer in decimal, sign included.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// The shortest scientific form "d.ddde+XX" split into its digits and the
// decimal exponent of the first digit.
template <class F>
void ShortestDigits(F v, std::string& digits, int& exponent) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const auto e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  const std::string_view exp = text.substr(e + 1);
  // A leading '+' is skipped because from_chars rejects it for integers; a '-' is parsed.
  std::from_chars(exp.data() + (exp.front() == '+' ? 1 : 0), exp.data() + exp.size(), exponent);
}

}  // namespace

void AppendInt(std::string& out, int64_t v) { AppendChars(out, v); }

void AppendUint(std::string& out, uint64_t v) { AppendChars(out, v); }

void AppendFloat(std::string& out, double v, int bits) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "+Inf" : "-Inf";
    return;
  }
  // signbit also catches negative zero, which is written as -0.
  if (std::signbit(v)) out += '-';
  v = std::fabs(v);
  std::string digits;
  int exp = 0;
  if (bits == 32) {
    ShortestDigits(static_cast<float>(v), digits, exp);
  } else {
    ShortestDigits(v, digits, exp);
  }
  const int n = static_cast<int>(digits.size());
  // For 1500000 the digits are 15 and exp is 6, giving 1.5e+06.
  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (n > 1) out.append(".").append(digits, 1);
    out += exp < 0 ? "e-" : "e+";
    const int a = exp < 0 ? -exp : exp;
    if (a < 10) out += '0';
    AppendInt(out, a);
  } else if (exp < 0) {
    // For 0.00123 the digits are 123 and exp is -3: "0.", then two zeros, then 123.
    out.append("0.").append(static_cast<std::size_t>(-exp - 1), '0').append(digits);
  } else if (n <= exp + 1) {
    // For 150 the digits are 15 and exp is 2, so one zero is padded.
    out.append(digits).append(static_cast<std::size_t>(exp + 1 - n), '0');
  } else {
    // For 333.5 the digits are 3335 and exp is 2, giving 333 and .5.
    out.append(digits, 0, static_cast<std::size_t>(exp + 1)).append(".").append(digits, static_cast<std::size_t>(exp + 1));
  }
}

}  // namespace vesk::nxml::detail
