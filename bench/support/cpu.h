// The calling thread's CPU time, for figures that a busy machine's other work
// does not blur.
#pragma once

#include <time.h>

namespace vesk::bench {

inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace vesk::bench
