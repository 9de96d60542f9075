// The console's static files, compiled in from console/ (embed.cmake).
#pragma once

#include <span>
#include <string_view>

namespace vesk::console {

struct File {
  std::string_view name;    // e.g. "index.html"
  std::string_view bytes;   // the whole file
  std::string_view sha256;  // of the bytes, in hexadecimal
};

// Every file, ordered by name.
std::span<const File> Files();

}  // namespace vesk::console
