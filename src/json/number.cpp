/*
 * Converts between JSON number text and integers or floats. A float is written from its shortest
 * round-trip digits and decimal exponent, taken from std::to_chars in scientific form, laid out
 * plainly or with an exponent into room reserved in the Buffer, committing only the bytes used.
 * Reading uses std::from_chars; for a float that underflows, BelowOne tells a tiny magnitude, read
 * as signed zero, from a huge one, which fails.
 */
#include "json/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vesk::json::detail {

namespace {

// The shortest round-trip digits of a float and its decimal exponent:
// value = d[0].d[1]d[2]... × 10^exp.
struct Decimal {
  // A float's shortest round-trip form has at most nine significant digits.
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
  // p rests on 'e'; a '+' is skipped since from_chars takes no plus sign. E.g. "1.5e+07" gives
  // digits 15 and exp 7.
  std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, d.exp);
  return d;
}

char* Copy(const char* s, int n, char* o) {
  std::memcpy(o, s, n);
  return o + n;
}

char* Zeros(int n, char* o) { return std::fill_n(o, n, '0'); }

// Float magnitudes in plain notation stay below 1e21 and above 1e-7, so
// these forms fit in 32 bytes.
char* PutPlain(const Decimal& d, char* o) {
  if (d.exp < 0) {
    o = Copy("0.", 2, o);
    // E.g. 0.00125: digits 125 and exp -3 give "0.", two zeros, then 125.
    o = Zeros(-d.exp - 1, o);
    return Copy(d.digits, d.count, o);
  }
  const int whole = d.exp + 1;  // digits before the point
  // E.g. 150: digits 15 and exp 2 make whole 3, so 15 is padded with one zero.
  if (d.count <= whole) return Zeros(whole - d.count, Copy(d.digits, d.count, o));
  o = Copy(d.digits, whole, o);
  *o++ = '.';
  return Copy(d.digits + whole, d.count - whole, o);
}

char* PutExponent(const Decimal& d, char* o) {
  *o++ = d.digits[0];
  if (d.count > 1) {
    *o++ = '.';
    o = Copy(d.digits + 1, d.count - 1, o);
  }
  o = Copy(d.exp < 0 ? "e-" : "e+", 2, o);
  const int e = std::abs(d.exp);
  if (d.exp > 0 && e < 10) *o++ = '0';
  return std::to_chars(o, o + 4, e).ptr;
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
    // E.g. "250": three integer digits give magnitude 2; a leading 0 leaves the fraction to
    // decide.
    magnitude = static_cast<int64_t>(i - intStart) - 1;
    found = true;
  }
  if (i < t.size() && t[i] == '.') {
    // k is the exponent of the digit at i: in "0.05" the 5 gets -2.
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
    // Capped at 1e9 so a long exponent cannot overflow the sum.
    for (; i < t.size(); ++i) e = std::min<int64_t>(e * 10 + (t[i] - '0'), 1'000'000'000);
    magnitude += negative ? -e : e;
  }
  return magnitude < 0;
}

}  // namespace

void PutInt(int64_t v, Buffer& out) {
  // Twenty bytes hold any int64 in decimal, sign included.
  char* o = out.Reserve(20);
  out.Commit(std::to_chars(o, o + 20, v).ptr);
}

Error PutFloat32(float f, Buffer& out) {
  if (std::isnan(f)) return Error::New("json: unsupported value: NaN");
  if (std::isinf(f)) return Error::New(f > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf");
  char* o = out.Reserve(32);
  if (std::signbit(f)) *o++ = '-';
  const float a = std::fabs(f);
  const Decimal d = ShortestDigits(a);
  // Zero takes the plain form, written "0", or "-0" when the sign bit is set.
  const bool exponent = a != 0 && (a < 1e-6f || a >= 1e21f);
  out.Commit(exponent ? PutExponent(d, o) : PutPlain(d, o));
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
  // from_chars reports both overflow and underflow this way; BelowOne tells them apart, so 1e-50
  // reads as 0 and 1e50 fails.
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
