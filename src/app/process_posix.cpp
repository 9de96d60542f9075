#include <malloc.h>
#include <sys/resource.h>

#include "app/process.h"

namespace vesk::app {
namespace {

// Every connection holds a descriptor; allow as many as the system lets us.
void RaiseDescriptorLimit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
}

// Thousands of connection threads would each get a malloc arena of their own,
// 64 MiB of address space apiece, up to eight per core; two serve them well.
// The mapping threshold stays at glibc's starting value instead of rising (up
// to 32 MiB) as large blocks are freed: request bodies of up to 64 MiB are then
// mapped and unmapped whole, and what a finished one held goes back to the
// system rather than lingering in an arena.
void TuneMalloc() {
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace

void PrepareProcess() {
  RaiseDescriptorLimit();
  TuneMalloc();
}

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

}  // namespace vesk::app
