/*
 * Writes an instant as xsd:dateTime text. Each form picks the offset whose wall clock is written
 * (the time's own, zero or the other zone), then appends its fraction and zone suffix.
 * TimeFormByName maps a name to a form through two arrays kept in the same order.
 */
#include "sandbox/time_form.h"

#include <cstdlib>

#include "sandbox/rules.h"

namespace vesk::sandbox {
namespace {

// The forms other than the service's, in the order of their names in kTimeForms.
constexpr std::array<TimeForm, kTimeForms.size()> kOtherForms = {TimeForm::kUtc, TimeForm::kFraction,
                                                                 TimeForm::kOffset, TimeForm::kUtcFraction};

// The fractions of the two fraction forms.
constexpr std::string_view kFraction = ".1234567";
constexpr std::string_view kUtcFraction = ".5";

// Pads to width with zeros after the sign, so -5 at width 2 gives "-05", while a five-digit year
// at width 4 stays five digits.
void AppendDigits(std::string& out, int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

// "+hh:mm" for an offset in seconds east of UTC.
void AppendOffset(std::string& out, int32_t offset) {
  out += offset < 0 ? '-' : '+';
  // Uses whole minutes of the absolute offset: -9000 seconds gives 150 minutes, written "-02:30";
  // seconds beyond a minute are dropped.
  const int32_t minutes = std::abs(offset) / 60;
  AppendDigits(out, minutes / 60, 2);
  out += ':';
  AppendDigits(out, minutes % 60, 2);
}

// The wall clock of t at `offset`, to the second.
void AppendClock(std::string& out, const models::VeskTime& t, int32_t offset) {
  // Rebuilds the instant at the wanted offset and writes only down to the second, so the fraction
  // forms add a fraction of their own.
  const models::VeskTime::Civil c = models::VeskTime::FromUnix(t.Unix(), t.Nanosecond(), offset).Parts();
  AppendDigits(out, c.year, 4);
  out += '-';
  AppendDigits(out, c.month, 2);
  out += '-';
  AppendDigits(out, c.day, 2);
  out += 'T';
  AppendDigits(out, c.hour, 2);
  out += ':';
  AppendDigits(out, c.minute, 2);
  out += ':';
  AppendDigits(out, c.second, 2);
}

}  // namespace

std::optional<TimeForm> TimeFormByName(std::string_view name) {
  // Otherwise a match at index i of kTimeForms answers kOtherForms[i], so the two arrays must keep
  // one order.
  if (name.empty()) return TimeForm::kService;
  for (std::size_t i = 0; i < kTimeForms.size(); ++i) {
    if (kTimeForms[i] == name) return kOtherForms[i];
  }
  return std::nullopt;
}

void AppendTime(std::string& out, const models::VeskTime& t, TimeForm form) {
  switch (form) {
    case TimeForm::kService:
      AppendClock(out, t, t.Offset());
      AppendOffset(out, t.Offset());
      return;
    case TimeForm::kUtc:
      AppendClock(out, t, 0);
      out += 'Z';
      return;
    case TimeForm::kFraction:
      AppendClock(out, t, t.Offset());
      out += kFraction;
      AppendOffset(out, t.Offset());
      return;
    case TimeForm::kOffset: {
      // A time already at kOtherOffset moves to kOtherOffsetAlt, so this form always shows a zone
      // other than the time's own.
      const int32_t offset = t.Offset() == kOtherOffset ? kOtherOffsetAlt : kOtherOffset;
      AppendClock(out, t, offset);
      AppendOffset(out, offset);
      return;
    }
    case TimeForm::kUtcFraction:
      AppendClock(out, t, 0);
      out += kUtcFraction;
      out += 'Z';
      return;
  }
}

std::string TimeText(const models::VeskTime& t, TimeForm form) {
  std::string out;
  AppendTime(out, t, form);
  return out;
}

}  // namespace vesk::sandbox
