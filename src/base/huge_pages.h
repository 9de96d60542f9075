// Room for large buffers that are filled once.
#pragma once

#include <cstddef>
#include <string>

namespace vesk {

// Makes room for n bytes in s, as s.reserve(n) does. Room of several MiB is
// asked to be backed by huge pages: a fresh buffer otherwise takes a page
// fault per 4 KiB on first touch, and for an answer of tens of MiB those
// faults cost more than writing it. Advice only: where huge pages are off it
// changes nothing.
void ReserveToFill(std::string& s, std::size_t n);

}  // namespace vesk
