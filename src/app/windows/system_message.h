// The text of a Windows error code, for messages.
#pragma once

#include <windows.h>

#include <string>

#include "app/windows/wide.h"

namespace vesk::app {

// "Access is denied. (5)"; the code alone when Windows has no text for it.
inline std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  constexpr DWORD kFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD n = FormatMessageW(kFlags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text, n);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  return (message.empty() ? "" : Utf8(message) + " ") + "(" + std::to_string(code) + ")";
}

}  // namespace vesk::app
