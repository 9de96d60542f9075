// A path as UTF-8 text for messages, on every system (a Windows path is
// UTF-16 underneath, which path::string() would turn into the ANSI code page).
#pragma once

#include <filesystem>
#include <string>

namespace vesk {

inline std::string PathText(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace vesk
