// The local calendar time of an instant and the zone's offset from UTC then,
// as each system gives them.
#pragma once

#include <cstdint>
#include <ctime>

namespace vesk {

// Fills `local` with the local time of `t` and answers the offset in seconds
// east of UTC in force at that instant.
int32_t LocalTime(std::time_t t, std::tm& local);

}  // namespace vesk
