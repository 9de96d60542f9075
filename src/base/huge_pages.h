// Huge pages for large buffers that are filled once.
#pragma once

#include <cstddef>

namespace vesk {

// Buffers at least this large are worth the advice below.
inline constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20;

// Asks the kernel to back the whole pages of [p, p + n) with huge pages. A
// fresh buffer otherwise takes a page fault per 4 KiB on first touch, and
// for a listing answer of tens of MiB those faults cost more than writing
// the answer. Advice only: where huge pages are off it changes nothing.
void AdviseHugePages(const void* p, std::size_t n);

}  // namespace vesk
