#include <windows.h>

#include "lock_probe.h"

namespace vesk::store::tool {

// Tries the holder's lock on the first byte and lets it go at once.
bool LockHeld(const std::string& path) {
  const std::string lock = path + ".lock";
  int n = MultiByteToWideChar(CP_UTF8, 0, lock.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, lock.c_str(), -1, wide.data(), n);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED o{};
  bool held = !LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o);
  if (!held) UnlockFileEx(h, 0, 1, 0, &o);
  CloseHandle(h);
  return held;
}

}  // namespace vesk::store::tool
