// Owners of what Windows hands out to be freed or closed by the receiver.
#pragma once

#include <windows.h>

#include <memory>

namespace vesk::app {

struct LocalFreer {
  void operator()(void* p) const { LocalFree(p); }
};
// Memory from LocalAlloc, as the security functions return it.
template <class T>
using LocalPtr = std::unique_ptr<T, LocalFreer>;

struct ServiceHandleCloser {
  void operator()(SC_HANDLE h) const { CloseServiceHandle(h); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

}  // namespace vesk::app
