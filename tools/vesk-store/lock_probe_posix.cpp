/*
 * Asks with F_OFD_GETLK whether a write lock on byte 0 of "<path>.lock" would conflict with
 * another holder's lock; a lock file that cannot be opened counts as not held.
 */
#include "lock_probe.h"

#include <fcntl.h>
#include <unistd.h>

namespace vesk::store::tool {

bool LockHeld(const std::string& path) {
  int fd = open((path + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  close(fd);
  return held;
}

}  // namespace vesk::store::tool
