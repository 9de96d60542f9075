// The protocol's point in time (VeskTime) and its date records.
//
// A VeskTime is an instant plus the zone offset it was given or taken in.
// Text forms:
//   String()            service form  2020-03-05T14:07:09+03:00 (fraction
//                       dropped, offset zero as +00:00)
//   AppendRFC3339Nano   JSON form     2020-03-05T14:07:09.75+03:00 (trailing
//                       zeros removed, offset zero as Z); fails outside
//                       years 0..9999
// Readers: ParseRFC3339 (JSON values), ParseService (the service form the
// gateway writes), ParseXML (any xsd:dateTime the remote service sends).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "models/meta.h"

namespace vesk::models {

class VeskTime {
 public:
  struct Civil {
    int64_t year;
    int month, day, hour, minute, second;
    int32_t nanosecond;
  };

  // The zero value: 0001-01-01T00:00:00 at offset zero.
  VeskTime() = default;

  // The current time of the local clock, at the local zone offset.
  static VeskTime Now();
  // A wall-clock time at the given offset (seconds east of UTC). Fields out
  // of their ranges are normalised the calendar way: month 13 is January of
  // the next year, 31 February is 2 or 3 March.
  static VeskTime Date(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                       int64_t second, int64_t nanosecond, int32_t offset);
  static VeskTime FromUnix(int64_t seconds, int32_t nanosecond, int32_t offset);

  // Calendar arithmetic on the wall clock, with overflowing days rolling on:
  // 31 January plus one month is 3 March (2 March in a leap year).
  VeskTime AddDate(int years, int months, int days) const;
  VeskTime AddSeconds(int64_t seconds) const;

  Civil Parts() const;  // the wall clock at this time's own offset
  int64_t Unix() const { return sec_; }
  int32_t Nanosecond() const { return nsec_; }
  int32_t Offset() const { return off_; }

  bool IsZero() const;
  bool Before(const VeskTime& o) const;
  bool After(const VeskTime& o) const { return o.Before(*this); }
  bool Equal(const VeskTime& o) const { return sec_ == o.sec_ && nsec_ == o.nsec_; }
  // Same instant and same offset.
  bool operator==(const VeskTime& o) const = default;

  std::string String() const;
  // Appends the JSON form's text (without quotes); fails for a year outside 0..9999.
  Error AppendRFC3339Nano(std::string& out) const;

  static Result<VeskTime> ParseRFC3339(std::string_view text);
  // The service form, a fraction of the second allowed after the seconds;
  // the offset must be written as sign, hours, colon, minutes.
  static Result<VeskTime> ParseService(std::string_view text);
  // Every lexical form of xsd:dateTime, white space around it dropped: "Z"
  // or a signed offset up to 14:00, a fraction of any length (cut to
  // nanoseconds), 24:00:00 as the start of the next day. A time without a
  // zone is read as UTC, since the service names no zone of its own.
  // Years outside 0000..9999, which the JSON form cannot hold, fail here.
  static Result<VeskTime> ParseXML(std::string_view text);

 private:
  static constexpr int64_t kZeroUnix = -62135596800;  // 0001-01-01T00:00:00Z
  int64_t sec_ = kZeroUnix;  // seconds since the Unix epoch
  int32_t nsec_ = 0;         // 0 .. 999'999'999
  int32_t off_ = 0;          // seconds east of UTC
};

// A calendar date with an optional hour; Year 0 means no date.
struct VeskDateYearMonthDay {
  int32_t Year = 0;
  int32_t Month = 0;
  int32_t Day = 0;
  int32_t Hour = 0;

  // Display text: "[<hour>ч ]DD-MM-YYYY", empty for year 0.
  std::string String() const;
};

constexpr auto describe(meta::Tag<VeskDateYearMonthDay>) {
  using T = VeskDateYearMonthDay;
  return meta::record<T>("VeskDateYearMonthDay",
                         meta::field("Year", &T::Year, "year", "dt:year,omitempty"),
                         meta::field("Month", &T::Month, "month", "dt:month,omitempty"),
                         meta::field("Day", &T::Day, "day", "dt:day,omitempty"),
                         meta::field("Hour", &T::Hour, "hour", "dt:hour,omitempty"));
}

// A date, a date range, or an informal date text.
struct VeskDateFirstSecond {
  VeskDateYearMonthDay FirstDate;
  VeskDateYearMonthDay SecondDate;
  std::string InformalDate;

  // Display text. The informal text wins; otherwise the first date when there
  // is no second date or when expiryDateAsFirstDate (the run-level setting
  // ExpiryDateAsFirstDate, read by the caller at the moment of the call).
  std::string String(bool expiryDateAsFirstDate) const;
};

constexpr auto describe(meta::Tag<VeskDateFirstSecond>) {
  using T = VeskDateFirstSecond;
  return meta::record<T>(
      "VeskDateFirstSecond",
      meta::field("FirstDate", &T::FirstDate, "firstDate", "vd:firstDate,omitempty"),
      meta::field("SecondDate", &T::SecondDate, "secondDate", "vd:secondDate,omitempty"),
      meta::field("InformalDate", &T::InformalDate, "informalDate", "vd:informalDate,omitempty"));
}

}  // namespace vesk::models
