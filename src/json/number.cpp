#include "json/number.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vesk::json::detail {

namespace {

// The shortest round-trip digits of a float and its decimal exponent:
// value = d[0].d[1]d[2]... × 10^exp.
struct Decimal {
  char digits[16];
  int count = 0;
  int exp = 0;
};

Decimal ShortestDigits(float a) {  // a >= 0 and finite
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  Decimal d;
  const char* p = buf;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, d.exp);
  return d;
}

void AppendPlain(const Decimal& d, std::string& out) {
  if (d.exp < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-d.exp - 1), '0');
    out.append(d.digits, d.count);
    return;
  }
  const int whole = d.exp + 1;  // digits before the point
  if (d.count <= whole) {
    out.append(d.digits, d.count);
    out.append(static_cast<std::size_t>(whole - d.count), '0');
    return;
  }
  out.append(d.digits, whole);
  out.push_back('.');
  out.append(d.digits + whole, d.count - whole);
}

void AppendExponent(const Decimal& d, std::string& out) {
  out.push_back(d.digits[0]);
  if (d.count > 1) {
    out.push_back('.');
    out.append(d.digits + 1, d.count - 1);
  }
  out.append(d.exp < 0 ? "e-" : "e+");
  const int e = std::abs(d.exp);
  if (d.exp > 0 && e < 10) out.push_back('0');
  AppendInt(e, out);
}

// Whether a JSON number text (already known to be well formed and not zero)
// has a magnitude below 1.
bool BelowOne(std::string_view t) {
  std::size_t i = t[0] == '-' ? 1 : 0;
  int64_t magnitude = 0;  // decimal exponent of the first significant digit
  bool found = false;
  const std::size_t intStart = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  if (t[intStart] != '0') {
    magnitude = static_cast<int64_t>(i - intStart) - 1;
    found = true;
  }
  if (i < t.size() && t[i] == '.') {
    for (int64_t k = -1; ++i < t.size() && t[i] >= '0' && t[i] <= '9'; --k) {
      if (!found && t[i] != '0') {
        magnitude = k;
        found = true;
      }
    }
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool negative = t[i] == '-';
    if (t[i] == '-' || t[i] == '+') ++i;
    int64_t e = 0;
    for (; i < t.size(); ++i) e = std::min<int64_t>(e * 10 + (t[i] - '0'), 1'000'000'000);
    magnitude += negative ? -e : e;
  }
  return magnitude < 0;
}

}  // namespace

void AppendInt(int64_t v, std::string& out) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr - buf);
}

Error AppendFloat32(float f, std::string& out) {
  if (std::isnan(f)) return Error::New("json: unsupported value: NaN");
  if (std::isinf(f)) return Error::New(f > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf");
  if (std::signbit(f)) out.push_back('-');
  const float a = std::fabs(f);
  const Decimal d = ShortestDigits(a);
  if (a != 0 && (a < 1e-6f || a >= 1e21f)) {
    AppendExponent(d, out);
  } else {
    AppendPlain(d, out);
  }
  return Error();
}

bool ParseInt32(std::string_view text, int32_t& v) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

bool ParseFloat32(std::string_view text, float& v) {
  const char* end = text.data() + text.size();
  float f = 0;
  const auto r = std::from_chars(text.data(), end, f);
  if (r.ptr != end) return false;
  if (r.ec == std::errc::result_out_of_range) {
    if (!BelowOne(text)) return false;
    f = text[0] == '-' ? -0.0f : 0.0f;
  } else if (r.ec != std::errc()) {
    return false;
  }
  v = f;
  return true;
}

}  // namespace vesk::json::detail
