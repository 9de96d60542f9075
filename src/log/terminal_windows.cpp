#include <windows.h>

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

}  // namespace vesk::log::detail
