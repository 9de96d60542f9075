#include "base/huge_pages.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace vesk {
namespace {

// Room at least this large is worth the advice.
constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20;

// The whole pages of [p, p + n).
void AdviseHugePages([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#ifdef MADV_HUGEPAGE
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + n) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif  // other systems have no transparent huge pages to ask for
}

}  // namespace

void ReserveToFill(std::string& s, std::size_t n) {
  s.reserve(n);
  if (s.capacity() >= kHugePagesFrom) AdviseHugePages(s.data(), s.capacity());
}

}  // namespace vesk
