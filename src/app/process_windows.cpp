#include <windows.h>

#include <shellapi.h>

#include "app/process.h"
#include "app/windows/wide.h"

namespace vesk::app {

// The messages are UTF-8 (Cyrillic among them): the console shows them as
// such whatever its code page was.
void PrepareProcess() { SetConsoleOutputCP(CP_UTF8); }

std::vector<std::string> Arguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> out;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return out;
  for (int i = 1; i < n; ++i) out.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return out;
}

}  // namespace vesk::app
