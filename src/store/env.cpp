#include "store/env.h"

namespace vesk::store {

Status NoRoomToMap(const std::string& path, uint64_t size) {
  std::string text = "mmap " + path + ": no room in this process's address space to map " +
                     std::to_string(size) + " bytes of the file";
  // The only 32-bit edition is the Windows one (win32); a 64-bit process
  // runs out only under a limit set for it, where no other edition helps.
  if constexpr (sizeof(void*) < 8) text += "; the 64-bit edition (win64), on 64-bit Windows, has room for it";
  return Status::IOError(std::move(text));
}

}  // namespace vesk::store
