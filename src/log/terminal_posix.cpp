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

bool ReopenErrorStream(const std::filesystem::path& file, const std::function<void()>& between) {
  flockfile(stderr);
  std::fflush(stderr);
  between();  // a file that is open is renamed all the same
  const bool opened = std::freopen(file.c_str(), "a", stderr) != nullptr;
  if (!opened) {
    // The failed freopen closed the stream; the null device keeps it usable.
    const std::FILE* null = std::freopen("/dev/null", "a", stderr);
    (void)null;
  }
  std::setvbuf(stderr, nullptr, _IONBF, 0);  // unbuffered, as standard error starts
  funlockfile(stderr);
  return opened;
}

}  // namespace vesk::log::detail
