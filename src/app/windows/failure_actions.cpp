/*
 * Sets the service's failure action through the Service Control Manager. It connects, opens the
 * named service with the rights a restart action needs, and writes one restart action with a
 * one-day reset period. Each error carries the system's message for the last error.
 */
#include "app/windows/failure_actions.h"

#include <windows.h>

#include "app/windows/handles.h"
#include "app/windows/system_message.h"

namespace vesk::app {
namespace {

constexpr DWORD kRestartDelayMs = 5'000;
// The reset period is one day, 86400 seconds, after which the failure count starts again.
constexpr DWORD kResetPeriodSeconds = 24 * 60 * 60;

Error Failed(const char* what) { return Error::New(std::string(what) + ": " + SystemMessage(GetLastError())); }

}  // namespace

Error SetRestartOnFailure(const std::wstring& service) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return Failed("the Service Control Manager cannot be reached");
  // A restart action needs the right to start the service.
  ServiceHandle self(OpenServiceW(manager.get(), service.c_str(), SERVICE_CHANGE_CONFIG | SERVICE_START));
  if (!self) return Failed("the service cannot be opened to change its configuration");
  // The restart comes 5000 ms, that is 5 s, after the failure.
  SC_ACTION restart{SC_ACTION_RESTART, kRestartDelayMs};
  SERVICE_FAILURE_ACTIONSW actions{};
  actions.dwResetPeriod = kResetPeriodSeconds;
  actions.cActions = 1;  // the last action stands for every later failure
  actions.lpsaActions = &restart;
  if (!ChangeServiceConfig2W(self.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &actions)) {
    return Failed("the failure actions cannot be set");
  }
  return Error();
}

}  // namespace vesk::app
