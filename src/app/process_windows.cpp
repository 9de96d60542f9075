#include <windows.h>

#include <shellapi.h>

#include "app/process.h"

namespace vesk::app {

// The messages are UTF-8 (Cyrillic among them): the console shows them as
// such whatever its code page was.
void PrepareProcess() { SetConsoleOutputCP(CP_UTF8); }

std::vector<std::string> Arguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> out;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return out;
  for (int i = 1; i < n; ++i) {
    int len = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<size_t>(len > 0 ? len - 1 : 0), '\0');
    if (len > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), len, nullptr, nullptr);
    out.push_back(std::move(arg));
  }
  LocalFree(wide);
  return out;
}

}  // namespace vesk::app
