/*
 * Writes a VeskTime as text in one of five forms, picked by name with TimeFormByName, the empty
 * name being the service's own. Each form writes the wall clock at some offset to the second, then
 * optionally a fraction of the second, then either that offset or Z.
 */
#include "sandbox/time_form.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace vesk::sandbox {
namespace {

constexpr std::array<std::pair<std::string_view, TimeForm>, 5> kForms = {{
    {"", TimeForm::kService},
    {"Z", TimeForm::kUtc},
    {"fraction", TimeForm::kFraction},
    {"offset", TimeForm::kOffset},
    {"zfraction", TimeForm::kUtcFraction},
}};

constexpr int32_t kNanosPerSecond = 1'000'000'000;

void AppendDigits(std::string& out, int64_t value, int width) {
  // The sign comes before the padding, and the width counts digits only: -5 at width 2 gives
  // "-05".
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

// "+hh:mm" for an offset in seconds east of UTC.
void AppendOffset(std::string& out, int32_t offset) {
  out += offset < 0 ? '-' : '+';
  // Seconds beyond whole minutes are dropped: 10800 gives "+03:00" and -9000 gives "-02:30".
  const int32_t minutes = std::abs(offset) / 60;
  AppendDigits(out, minutes / 60, 2);
  out += ':';
  AppendDigits(out, minutes % 60, 2);
}

// The fraction of the second, first `digits` digits, as ".ddd"; with
// `trim`, trailing zeros removed but one digit kept.
void AppendFraction(std::string& out, int32_t nanosecond, int digits, bool trim) {
  // Adding a billion gives ten digits led by 1, so dropping that 1 leaves nine zero-padded digits;
  // example: 5000000 ns gives "005000000", cut to 7 digits "0050000", or trimmed at 9 to "005";
  // zero trims to "0".
  std::string f = std::to_string(kNanosPerSecond + nanosecond).substr(1, static_cast<std::size_t>(digits));
  if (trim) {
    while (f.size() > 1 && f.back() == '0') f.pop_back();
  }
  out.append(".").append(f);
}

// The wall clock of t at `offset`, to the second.
void AppendClock(std::string& out, const models::VeskTime& t, int32_t offset) {
  // The instant is rebuilt at the target offset so that Parts yields that zone's wall clock.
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
  for (const auto& [n, form] : kForms) {
    if (n == name) return form;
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
      AppendFraction(out, t.Nanosecond(), 7, false);
      AppendOffset(out, t.Offset());
      return;
    case TimeForm::kOffset: {
      // A time already at kOtherOffset is moved to kOtherOffsetAlt instead, and every other time
      // is moved to kOtherOffset.
      const int32_t offset = t.Offset() == kOtherOffset ? kOtherOffsetAlt : kOtherOffset;
      AppendClock(out, t, offset);
      AppendOffset(out, offset);
      return;
    }
    case TimeForm::kUtcFraction:
      AppendClock(out, t, 0);
      AppendFraction(out, t.Nanosecond(), 9, true);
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
