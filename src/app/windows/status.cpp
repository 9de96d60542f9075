#include "app/windows/status.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vesk::app {
namespace {

std::atomic<ServiceStatus*> current{nullptr};

// A stop is taken while the service starts too: a start that synchronises
// catalogs can take minutes, and a shutdown must not wait it out.
constexpr DWORD kStopControls = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN;
// A pending state is reported again this often; the SCM is told to wait
// for the next report this long.
constexpr std::chrono::seconds kBeat{2};
constexpr DWORD kWaitHintMs = 10'000;

bool Pending(DWORD state) { return state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING; }

}  // namespace

ServiceStatus* ServiceStatus::Start(const std::wstring& name, LPHANDLER_FUNCTION_EX control) {
  SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExW(name.c_str(), control, nullptr);
  if (handle == nullptr) return nullptr;
  auto* s = new ServiceStatus(handle);  // lives until the process ends, as the SCM's handle does
  s->status_.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  {
    std::lock_guard<std::mutex> lock(s->mu_);
    s->Report(SERVICE_START_PENDING, 0);
  }
  current.store(s);
  std::thread([s] { s->Beat(); }).detach();
  return s;
}

ServiceStatus* ServiceStatus::Current() { return current.load(); }

void ServiceStatus::Running() {
  std::lock_guard<std::mutex> lock(mu_);
  Report(SERVICE_RUNNING, 0);
}

void ServiceStatus::StopPending() {
  std::lock_guard<std::mutex> lock(mu_);
  Report(SERVICE_STOP_PENDING, 0);
}

void ServiceStatus::Stopped(int status) {
  std::lock_guard<std::mutex> lock(mu_);
  Report(SERVICE_STOPPED, status);
}

void ServiceStatus::Report(DWORD state, int status) {
  status_.dwCurrentState = state;
  status_.dwControlsAccepted = state == SERVICE_STOP_PENDING || state == SERVICE_STOPPED ? 0 : kStopControls;
  status_.dwWin32ExitCode = status == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status_.dwServiceSpecificExitCode = static_cast<DWORD>(status);
  status_.dwCheckPoint = Pending(state) ? status_.dwCheckPoint + 1 : 0;
  status_.dwWaitHint = Pending(state) ? kWaitHintMs : 0;
  SetServiceStatus(handle_, &status_);
  changed_.notify_all();
}

void ServiceStatus::Beat() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    changed_.wait(lock,
                  [this] { return Pending(status_.dwCurrentState) || status_.dwCurrentState == SERVICE_STOPPED; });
    if (status_.dwCurrentState == SERVICE_STOPPED) return;
    // A report in the meantime counts as the beat.
    const DWORD checkpoint = status_.dwCheckPoint;
    const bool reported = changed_.wait_for(lock, kBeat, [&] { return status_.dwCheckPoint != checkpoint; });
    if (!reported) Report(status_.dwCurrentState, 0);
  }
}

}  // namespace vesk::app
