// The console's stop events stand for the stop signals: Ctrl+C, Ctrl+Break
// and closing the console window (and a logoff or shutdown) end the process
// as an interrupt does elsewhere.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/signals.h"
#include "app/windows/orderly_stop.h"
#include "app/windows/status.h"

namespace vesk::app {
namespace {

std::function<void()>& OnStop() {
  static std::function<void()> on_stop;
  return on_stop;
}

// Windows runs this in a thread of its own for each event.
BOOL WINAPI Handle(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      StopInOrder();
      std::_Exit(1);
    default:
      return FALSE;
  }
}

}  // namespace

void StopInOrder() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (OnStop()) OnStop()();
    std::fflush(nullptr);
  });
}

// Windows has no signals to block, and a socket whose peer went away fails
// its write without raising any.
void BlockStopSignals() {}

// A service is stopped by the Service Control Manager alone: its process
// would also be told of every user's logoff.
void StartSignalWatcher(std::function<void()> on_stop) {
  OnStop() = std::move(on_stop);
  if (ServiceStatus::Current() == nullptr) SetConsoleCtrlHandler(Handle, TRUE);
}

}  // namespace vesk::app
