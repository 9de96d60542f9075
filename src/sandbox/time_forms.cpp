/*
 * Rewrites, in an XML text, each service-form time standing alone as an element's text into
 * another form, by string scanning with no XML parsing. Each '>' is tried: the 25 characters after
 * it must be followed by '<' and parse at their fixed positions; the clock is then moved to the
 * form's zone with day arithmetic and written again. Times of any other length, and attribute
 * values, are left as they are.
 */
#include "sandbox/time_forms.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace vesk::sandbox {
namespace {

constexpr size_t kServiceFormLength = 25;  // "2024-06-01T10:00:00+03:00"
constexpr int kOtherOffsetMinutes = -150;  // the "offset" form's zone: -02:30

struct Clock {
  int64_t year, month, day, hour, minute, second;
  int offset_minutes;
};

// The caller keeps at + n within s; Parse does so by checking the length first.
bool Digits(std::string_view s, size_t at, size_t n, int64_t& out) {
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Only the separators and the digits are checked, not the ranges, so a month 13 is accepted.
std::optional<Clock> Parse(std::string_view s) {
  if (s.size() != kServiceFormLength || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || (s[19] != '+' && s[19] != '-') || s[22] != ':') {
    return std::nullopt;
  }
  Clock c{};
  int64_t oh = 0, om = 0;
  if (!Digits(s, 0, 4, c.year) || !Digits(s, 5, 2, c.month) || !Digits(s, 8, 2, c.day) || !Digits(s, 11, 2, c.hour) ||
      !Digits(s, 14, 2, c.minute) || !Digits(s, 17, 2, c.second) || !Digits(s, 20, 2, oh) || !Digits(s, 23, 2, om)) {
    return std::nullopt;
  }
  // The sign applies to hours and minutes together: "-02:30" gives -150.
  c.offset_minutes = static_cast<int>((s[19] == '-' ? -1 : 1) * (oh * 60 + om));
  return c;
}

// Days since 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the year before, so that each year runs from March and
  // a leap day falls at its end; 1970-01-01 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y = yoe + era * 400 + (m <= 2);
}

// The same instant on the clock of another zone.
Clock At(const Clock& c, int offset_minutes) {
  // Example: 2024-06-01T10:00:00+03:00 moved to offset 0 takes off 180 minutes, giving 07:00 on
  // the same day.
  const int64_t minutes = DaysFromCivil(c.year, c.month, c.day) * 1440 + c.hour * 60 + c.minute -
                          c.offset_minutes + offset_minutes;
  // Floor division keeps of_day within 0..1439 before 1970: minutes -1 gives day -1 and 1439, that
  // is 1969-12-31T23:59.
  const int64_t days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
  const int64_t of_day = minutes - days * 1440;
  // Seconds carry over unchanged; offsets only ever shift whole minutes.
  Clock out = c;
  CivilFromDays(days, out.year, out.month, out.day);
  out.hour = of_day / 60;
  out.minute = of_day % 60;
  out.offset_minutes = offset_minutes;
  return out;
}

std::string Write(const Clock& c, std::string_view fraction, bool z) {
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", static_cast<long long>(c.year),
                static_cast<long long>(c.month), static_cast<long long>(c.day), static_cast<long long>(c.hour),
                static_cast<long long>(c.minute), static_cast<long long>(c.second));
  std::string out = text;
  out.append(fraction);
  if (z) return out + "Z";
  // The sign is written apart from the magnitude: -150 gives "-02:30".
  const int m = c.offset_minutes < 0 ? -c.offset_minutes : c.offset_minutes;
  std::snprintf(text, sizeof text, "%c%02d:%02d", c.offset_minutes < 0 ? '-' : '+', m / 60, m % 60);
  return out + text;
}

std::string Rewrite(const Clock& c, std::string_view form) {
  // The fractions written are fixed text, not taken from the input, which has none in the service
  // form.
  if (form == "Z") return Write(At(c, 0), "", true);
  if (form == "zfraction") return Write(At(c, 0), ".5", true);
  if (form == "offset") return Write(At(c, kOtherOffsetMinutes), "", false);
  // Every form name other than the three above, the empty one included, lands here and keeps the
  // clock and offset as given.
  return Write(c, ".1234567", false);  // "fraction"
}

}  // namespace

std::string InTimeForm(std::string_view xml, std::string_view form) {
  std::string out;
  // An eighth more is reserved because rewritten times can be longer than 25 characters; a
  // seven-digit fraction adds 8.
  out.reserve(xml.size() + xml.size() / 8);
  size_t done = 0;
  // Element texts only: a time stands alone between '>' and '<'.
  for (size_t open = xml.find('>'); open != std::string_view::npos; open = xml.find('>', open + 1)) {
    const size_t from = open + 1;
    // 26 characters must follow: 25 for the time and the '<'. Since from never exceeds the size,
    // the subtraction cannot wrap.
    if (xml.size() - from < kServiceFormLength + 1 || xml[from + kServiceFormLength] != '<') continue;
    const std::optional<Clock> c = Parse(xml.substr(from, kServiceFormLength));
    if (!c) continue;
    // The text since the last rewrite is copied unchanged, then the rewritten time takes the old
    // time's place.
    out.append(xml.substr(done, from - done)).append(Rewrite(*c, form));
    // The old time is skipped; the next '>' searched for lies past its '<', so nothing is
    // rewritten twice.
    done = from + kServiceFormLength;
  }
  // Whatever follows the last rewritten time is copied as it is.
  return out.append(xml.substr(done));
}

}  // namespace vesk::sandbox
