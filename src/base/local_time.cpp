#include "base/local_time.h"

namespace vesk {

int32_t LocalTime(std::time_t t, std::tm& local) {
#ifdef _WIN32
  localtime_s(&local, &t);
  // Windows' tm has no offset: it is the local fields read as UTC, less t.
  std::tm copy = local;
  return static_cast<int32_t>(_mkgmtime(&copy) - t);
#else
  localtime_r(&t, &local);
  return static_cast<int32_t>(local.tm_gmtoff);
#endif
}

}  // namespace vesk
