#include <windows.h>

#include <cstdio>

#include "log/terminal.h"

namespace vesk::log::detail {

bool ErrorStreamShowsColours() {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err == INVALID_HANDLE_VALUE || !GetConsoleMode(err, &mode)) return false;  // a file or a pipe
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool ErrorStreamIsJournal() { return false; }

bool ReopenErrorStream(const std::filesystem::path& file, const std::function<void()>& between) {
  _lock_file(stderr);
  // A process started without a standard error (a service) may find the
  // stream bound to no descriptor (-2, as Wine's CRT leaves it), which
  // freopen refuses; any descriptor it closes first will do.
  if (_fileno(stderr) < 0) stderr->_file = STDERR_FILENO;
  std::fflush(stderr);
  _wfreopen(L"NUL", L"a", stderr);  // closes the file, so that it can be renamed
  between();
  const bool opened = _wfreopen(file.c_str(), L"a", stderr) != nullptr;
  if (!opened) _wfreopen(L"NUL", L"a", stderr);  // keeps the stream usable
  std::setvbuf(stderr, nullptr, _IONBF, 0);  // unbuffered, as standard error starts
  _unlock_file(stderr);
  return opened;
}

}  // namespace vesk::log::detail
