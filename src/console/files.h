// The console's static files, compiled in from console/ (embed.cmake).
#pragma once

#include <algorithm>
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

// The file of that name; null when there is none.
inline const File* Find(std::string_view name) {
  std::span<const File> files = Files();
  auto it = std::ranges::find(files, name, &File::name);
  return it == files.end() ? nullptr : &*it;
}

}  // namespace vesk::console
