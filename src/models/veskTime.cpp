/*
 * Holds an instant as whole seconds since the Unix epoch plus a nanosecond part kept in
 * 0..999999999, with a zone offset in seconds that affects only the civil fields and the text
 * forms. Date and FromUnix build and normalise values, and Parts turns them back into a local
 * calendar date and clock through the day-count helpers. The three parsers share Scan,
 * ScanDateTime and Finish and differ only in their zone rules and edge cases. String and
 * AppendRFC3339Nano write the civil parts followed by the offset.
 */
#include "models/veskTime.h"

#include <ctime>

#include "base/local_time.h"

namespace vesk::models {
namespace {

constexpr int64_t kSecPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Shifting the year start to March puts the leap day last, so each 400-year era is exactly
  // 146097 days. Worked for 1970-01-01: y=1969, era=4, yoe=369, mp=10, doy=306, doe=135080, and
  // 4*146097+135080-719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (m + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Ymd {
  int64_t y;
  int m, d;
};

constexpr Ymd CivilFromDays(int64_t z) {
  // The inverse of DaysFromCivil, with the same March-based year. For example, z=0 comes back as
  // 1970, month 1, day 1, with the March shift undone by the (m <= 2) term.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// Rounds toward negative infinity where C++ division truncates. For example, FloorDiv(-1,
// 1000000000) is 0 - 1 = -1, which keeps times before the epoch on the right second and day.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool IsLeap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// Expects m in 1..12, because it indexes kDays[m - 1].
int DaysIn(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The sign goes before the padding and the width counts digits only, so -5 at width 2 becomes
// "-05".
void AppendPadded(std::string& out, int64_t v, int width) {
  if (v < 0) {
    out += '-';
    v = -v;
  }
  std::string digits = std::to_string(v);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

// Seconds of the offset are dropped. For example, 19800 is written as "+05:30" and zero as
// "+00:00".
void AppendOffset(std::string& out, int32_t off) {
  out += off < 0 ? '-' : '+';
  int32_t a = off < 0 ? -off : off;
  AppendPadded(out, a / 3600, 2);
  out += ':';
  AppendPadded(out, a / 60 % 60, 2);
}

void AppendClock(std::string& out, const VeskTime::Civil& c) {
  AppendPadded(out, c.year, 4);
  out += '-';
  AppendPadded(out, c.month, 2);
  out += '-';
  AppendPadded(out, c.day, 2);
  out += 'T';
  AppendPadded(out, c.hour, 2);
  out += ':';
  AppendPadded(out, c.minute, 2);
  out += ':';
  AppendPadded(out, c.second, 2);
}

// A small cursor over the text being parsed.
struct Scan {
  std::string_view s;
  size_t i = 0;
  // Fails without advancing if fewer than n characters remain or a non-digit appears, though v may
  // then hold a partial value.
  bool Digits(int n, int& v) {
    if (i + n > s.size()) return false;
    v = 0;
    for (int k = 0; k < n; ++k) {
      char c = s[i + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i += n;
    return true;
  }
  bool Lit(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool IsDigit() const { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }
};

// Builds a message of the form: parsing time "<text>": <why>.
Error ParseError(std::string_view text, std::string_view why) {
  std::string msg = "parsing time \"";
  msg += text;
  msg += "\": ";
  msg += why;
  return Error::New(std::move(msg));
}

struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int32_t nsec = 0;
  bool whole = true;  // no fraction digit other than 0, the ones past nanoseconds included
  int32_t off = 0;
};

// Date and clock with two-digit fields, then an optional fraction.
bool ScanDateTime(Scan& sc, Fields& f) {
  if (!(sc.Digits(4, f.year) && sc.Lit('-') && sc.Digits(2, f.month) && sc.Lit('-') &&
        sc.Digits(2, f.day) && sc.Lit('T'))) {
    return false;
  }
  if (!(sc.Digits(2, f.hour) && sc.Lit(':') && sc.Digits(2, f.minute) && sc.Lit(':') && sc.Digits(2, f.second))) return false;
  // A fraction is taken only when the dot is followed by a digit. Digits after the ninth are still
  // consumed and checked for whole but add nothing, once scale reaches zero. For example, ".5"
  // gives nsec 500000000.
  if (sc.i + 1 < sc.s.size() && sc.s[sc.i] == '.' && sc.s[sc.i + 1] >= '0' && sc.s[sc.i + 1] <= '9') {
    ++sc.i;
    int64_t scale = 100000000;
    while (sc.IsDigit()) {
      if (sc.s[sc.i] != '0') f.whole = false;
      if (scale > 0) {
        f.nsec += static_cast<int32_t>((sc.s[sc.i] - '0') * scale);
        scale /= 10;
      }
      ++sc.i;
    }
  }
  return true;
}

// Takes only a signed numeric offset, never Z, and rejects hours above 23 or minutes above 59
// before the value is stored.
bool ScanNumericOffset(Scan& sc, Fields& f) {
  bool neg = sc.Lit('-');
  if (!neg && !sc.Lit('+')) return false;
  int hh = 0, mm = 0;
  if (!(sc.Digits(2, hh) && sc.Lit(':') && sc.Digits(2, mm))) return false;
  if (hh > 23 || mm > 59) return false;
  f.off = (hh * 3600 + mm * 60) * (neg ? -1 : 1);
  return true;
}

// The schema's zone offsets lie within -14:00..+14:00.
bool SchemaOffset(int32_t off) { return off >= -14 * 3600 && off <= 14 * 3600; }

// Remote text quoted in an error is cut to a length a log line can carry,
// at a character boundary.
std::string Shown(std::string_view text) {
  // Keeps at most 64 bytes, stepping back over UTF-8 continuation bytes (10xxxxxx) so that the cut
  // never splits a character.
  constexpr size_t kLongest = 64;
  if (text.size() <= kLongest) return std::string(text);
  size_t n = kLongest;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n)) + "...";
}

// ScanDateTime checks only the form, so this is where the ranges are enforced. Second 60 and hour
// 24 are both rejected, which is why ParseXML lowers 24:00:00 before calling it.
Result<VeskTime> Finish(std::string_view text, const Fields& f) {
  if (f.month < 1 || f.month > 12) return ParseError(text, "month out of range");
  if (f.day < 1 || f.day > DaysIn(f.year, f.month)) return ParseError(text, "day out of range");
  if (f.hour > 23) return ParseError(text, "hour out of range");
  if (f.minute > 59) return ParseError(text, "minute out of range");
  if (f.second > 59) return ParseError(text, "second out of range");
  return VeskTime::Date(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nsec, f.off);
}

}  // namespace

// Pairs the wall-clock instant with the offset that LocalTime reports for that second.
VeskTime VeskTime::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  const int32_t offset = LocalTime(static_cast<time_t>(ts.tv_sec), local);
  return FromUnix(ts.tv_sec, static_cast<int32_t>(ts.tv_nsec), offset);
}

VeskTime VeskTime::FromUnix(int64_t seconds, int32_t nanosecond, int32_t offset) {
  VeskTime t;
  // Carries whole seconds out of the nanosecond argument. For example, -1 ns gives sec_ one lower
  // and nsec_ 999999999.
  t.sec_ = seconds + FloorDiv(nanosecond, 1000000000);
  t.nsec_ = static_cast<int32_t>(nanosecond - FloorDiv(nanosecond, 1000000000) * 1000000000);
  t.off_ = offset;
  return t;
}

VeskTime VeskTime::Date(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                        int64_t second, int64_t nanosecond, int32_t offset) {
  // Months outside 1..12 carry into the year: month 13 is January of the next year, and month 0 is
  // December of the previous one. Days past the month's end overflow by being added to the 1st.
  int64_t m0 = month - 1;
  year += FloorDiv(m0, 12);
  m0 -= FloorDiv(m0, 12) * 12;
  int64_t days = DaysFromCivil(year, m0 + 1, 1) + (day - 1);
  // The offset is subtracted because the fields are a local clock and sec_ counts UTC seconds.
  int64_t secs = days * kSecPerDay + hour * 3600 + minute * 60 + second - offset;
  secs += FloorDiv(nanosecond, 1000000000);
  int32_t ns = static_cast<int32_t>(nanosecond - FloorDiv(nanosecond, 1000000000) * 1000000000);
  VeskTime t;
  t.sec_ = secs;
  t.nsec_ = ns;
  t.off_ = offset;
  return t;
}

VeskTime::Civil VeskTime::Parts() const {
  // The offset is added back to get the local clock. FloorDiv keeps times before 1970 on the
  // correct day, with rem in 0..86399.
  int64_t local = sec_ + off_;
  int64_t days = FloorDiv(local, kSecPerDay);
  int64_t rem = local - days * kSecPerDay;
  Ymd ymd = CivilFromDays(days);
  return Civil{ymd.y, ymd.m, ymd.d, static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60),
               static_cast<int>(rem % 60), nsec_};
}

// Relies on Date's normalisation. For example, 2024-01-31 plus one month becomes month 2, day 31,
// that is February 1 plus 30 days, which is March 2.
VeskTime VeskTime::AddDate(int years, int months, int days) const {
  Civil c = Parts();
  return Date(c.year + years, c.month + static_cast<int64_t>(months), c.day + static_cast<int64_t>(days),
              c.hour, c.minute, c.second, c.nanosecond, off_);
}

VeskTime VeskTime::AddSeconds(int64_t seconds) const {
  VeskTime t = *this;
  t.sec_ += seconds;
  return t;
}

// Ignores the offset, so the zero instant counts as zero in any zone.
bool VeskTime::IsZero() const { return sec_ == kZeroUnix && nsec_ == 0; }

// Compares instants only. Two equal instants in different zones are not Before each other.
bool VeskTime::Before(const VeskTime& o) const {
  return sec_ < o.sec_ || (sec_ == o.sec_ && nsec_ < o.nsec_);
}

// Has no fraction and always a numeric offset, as in "2024-03-05T10:00:00+03:00", which is 25
// characters and so fits the reservation for four-digit years.
std::string VeskTime::String() const {
  std::string out;
  out.reserve(25);
  AppendClock(out, Parts());
  AppendOffset(out, off_);
  return out;
}

Error VeskTime::AppendRFC3339Nano(std::string& out) const {
  Civil c = Parts();
  // Checked before anything is appended, so out is left unchanged on failure.
  if (c.year < 0 || c.year > 9999) {
    return Error::New("Time.MarshalJSON: year outside of range [0,9999]");
  }
  AppendClock(out, c);
  if (nsec_ != 0) {
    char frac[10];
    int32_t v = nsec_;
    // Writes all nine digits, then the loop below trims the trailing zeros, so nsec 500000000
    // becomes ".5".
    for (int k = 8; k >= 0; --k) {
      frac[k] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    int len = 9;
    while (frac[len - 1] == '0') --len;
    out += '.';
    out.append(frac, len);
  }
  // A zero offset is written as Z, never as +00:00.
  if (off_ == 0) {
    out += 'Z';
  } else {
    AppendOffset(out, off_);
  }
  return Error();
}

Result<VeskTime> VeskTime::ParseRFC3339(std::string_view text) {
  Scan sc{text};
  Fields f;
  // Accepts Z or a numeric offset; Z leaves the offset at zero.
  if (!ScanDateTime(sc, f)) return ParseError(text, "not in RFC 3339 form");
  if (!sc.Lit('Z') && !ScanNumericOffset(sc, f)) return ParseError(text, "bad zone offset");
  if (sc.i != text.size()) return ParseError(text, "extra text after the time");
  return Finish(text, f);
}

Result<VeskTime> VeskTime::ParseService(std::string_view text) {
  Scan sc{text};
  Fields f;
  if (!ScanDateTime(sc, f)) return ParseError(text, "not in the service time form");
  // Unlike ParseRFC3339, a Z is refused here, because the service form always has a numeric
  // offset.
  if (!ScanNumericOffset(sc, f)) return ParseError(text, "bad zone offset");
  if (sc.i != text.size()) return ParseError(text, "extra text after the time");
  return Finish(text, f);
}

Result<VeskTime> VeskTime::ParseXML(std::string_view text) {
  // The schema collapses white space around the value before reading it.
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  // Trims only the listed spaces at both ends. Text that is all space becomes empty and then fails
  // as not an xsd:dateTime.
  text = first == std::string_view::npos ? std::string_view{}
                                          : text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  const std::string shown = Shown(text);

  Scan sc{text};
  Fields f;
  if (!ScanDateTime(sc, f)) {
    // A sign or a fifth digit is a year the lexical form allows but the
    // stored (JSON) form cannot hold; refusing it here makes it a reading error.
    const bool signed_year = text.size() > 1 && text[0] == '-' && text[1] >= '0' && text[1] <= '9';
    // After four year digits, Lit('-') fails without advancing, so sc.i is still 4 when a fifth
    // digit follows.
    if (signed_year || (sc.i == 4 && sc.IsDigit())) return ParseError(shown, "year outside 0000..9999");
    return ParseError(shown, "not an xsd:dateTime");
  }
  // Only an exact 24:00:00 qualifies. "24:00:00.0" passes, while "24:00:00.5" keeps hour 24 and is
  // rejected by Finish.
  const bool midnight_end = f.hour == 24 && f.minute == 0 && f.second == 0 && f.whole;
  if (midnight_end) f.hour = 23;  // checked as 23:00:00, then moved to the next day's start
  if (sc.i < text.size() && !sc.Lit('Z')) {
    if (!ScanNumericOffset(sc, f) || !SchemaOffset(f.off)) return ParseError(shown, "bad zone offset");
  }
  // No zone at all is also allowed; such a time is read as UTC.
  if (sc.i != text.size()) return ParseError(shown, "extra text after the time");
  Result<VeskTime> t = Finish(shown, f);
  if (!t.ok()) return t;
  // Moves 23:00:00 one hour on, to the next day's 00:00:00.
  if (midnight_end) t = t->AddSeconds(3600);
  const int64_t year = t->Parts().year;
  // Checked after the move because it can push the year out of range. For example,
  // 9999-12-31T24:00:00 becomes year 10000.
  if (year < 0 || year > 9999) return ParseError(shown, "year outside 0000..9999");
  return t;
}

namespace {
// Zero or negative values become "01", values below 10 get a leading zero, and larger ones are
// written as they are. For example, 0 gives "01", 7 gives "07" and 12 gives "12".
void AppendTwoDigitOrFirst(std::string& out, int32_t v) {
  if (v <= 0) {
    out += "01";
  } else if (v < 10) {
    out += '0';
    out += static_cast<char>('0' + v);
  } else {
    out += std::to_string(v);
  }
}
}  // namespace

std::string VeskDateYearMonthDay::String() const {
  // A zero year stands for no date and gives an empty string.
  if (Year == 0) return {};
  std::string out;
  // Day-month-year, with the hour and its suffix placed first when positive. For example, Day 5,
  // Month 0, Year 2023 gives "05-01-2023".
  if (Hour > 0) {
    out += std::to_string(Hour);
    out += "ч ";
  }
  AppendTwoDigitOrFirst(out, Day);
  out += '-';
  AppendTwoDigitOrFirst(out, Month);
  out += '-';
  out += std::to_string(Year);
  return out;
}

std::string VeskDateFirstSecond::String(bool expiryDateAsFirstDate) const {
  // The informal text wins outright. Otherwise the second date is used unless it is empty or the
  // flag asks for the first.
  if (!InformalDate.empty()) return InformalDate;
  std::string second = SecondDate.String();
  if (second.empty() || expiryDateAsFirstDate) return FirstDate.String();
  return second;
}

}  // namespace vesk::models
