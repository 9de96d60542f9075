// xsd:dateTime values as the sandbox writes them: the service form by
// default, or one of the other lexical forms the schema allows for the same
// instant, as some peers write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/veskTime.h"

namespace vesk::sandbox {

// The fraction forms put a fraction of their own on the time's second, so
// that a reader that drops or misreads fractions shows it.
enum class TimeForm : uint8_t {
  kService,      // 2024-06-01T10:00:00+03:00: the time's own offset, no fraction, zero offset as +00:00
  kUtc,          // "Z":         2024-06-01T07:00:00Z, the same instant
  kFraction,     // "fraction":  2024-06-01T10:00:00.1234567+03:00
  kOffset,       // "offset":    2024-06-01T04:30:00-02:30, the same instant in another zone
  kUtcFraction,  // "zfraction": 2024-06-01T07:00:00.5Z
};

// "" is the service form; nullopt for a name of no form.
std::optional<TimeForm> TimeFormByName(std::string_view name);

// The zone of kOffset; a time already given in it is written at kOtherOffsetAlt.
inline constexpr int32_t kOtherOffset = -(2 * 3600 + 30 * 60);
inline constexpr int32_t kOtherOffsetAlt = 5 * 3600 + 45 * 60;

void AppendTime(std::string& out, const models::VeskTime& t, TimeForm form = TimeForm::kService);
std::string TimeText(const models::VeskTime& t, TimeForm form = TimeForm::kService);

}  // namespace vesk::sandbox
