// The service's state as the Service Control Manager sees it: start-pending
// until it listens, running, stop-pending, stopped. While a state is pending
// it is reported again every few seconds with its checkpoint advanced, so
// that the SCM sees a start that synchronises catalogs for minutes, or a stop
// that waits for a write, make progress.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace vesk::app {

class ServiceStatus {
 public:
  // Registers `control` for the service `name`'s controls and reports
  // start-pending; nullptr when the SCM refuses. The status lives until the
  // process ends.
  static ServiceStatus* Start(const std::wstring& name, LPHANDLER_FUNCTION_EX control);
  // The service's status, nullptr in a console program.
  static ServiceStatus* Current();

  void Running();
  void StopPending();
  // Stopped as asked (0), or a start refused with this exit status, which
  // the SCM shows as the service-specific error.
  void Stopped(int status);

 private:
  explicit ServiceStatus(SERVICE_STATUS_HANDLE handle) : handle_(handle) {}
  void Report(DWORD state, int status);  // with mu_ held
  void Beat();                           // the pending states' checkpoints

  const SERVICE_STATUS_HANDLE handle_;
  std::mutex mu_;
  std::condition_variable changed_;
  SERVICE_STATUS status_{};
};

}  // namespace vesk::app
