#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "log/terminal.h"

namespace vesk::log::detail {

bool ErrorStreamShowsColours() { return isatty(STDERR_FILENO) == 1; }

bool ErrorStreamIsJournal() {
  const char* named = std::getenv("JOURNAL_STREAM");
  struct stat st {};
  if (named == nullptr || fstat(STDERR_FILENO, &st) != 0) return false;
  unsigned long long dev = 0, ino = 0;
  char end = 0;
  return std::sscanf(named, "%llu:%llu%c", &dev, &ino, &end) == 2 && dev == st.st_dev && ino == st.st_ino;
}

}  // namespace vesk::log::detail
