#include <windows.h>

#include <winternl.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/host.h"
#include "app/process.h"
#include "app/windows/event_log.h"
#include "app/windows/orderly_stop.h"
#include "app/windows/service_start.h"
#include "app/windows/status.h"
#include "log/log.h"

namespace vesk::app {
namespace {

// What ServiceMain runs, which the dispatcher calls without a context.
Body service_body = nullptr;

// The Service Control Manager starts every service process and outlives it.
// Its dispatcher alone tells a service apart, but in a console program it
// first waits for the SCM's answer (10 s under Wine) before it fails; a look
// at the parent process spares the console that wait. When the parent is
// there but cannot be named, the dispatcher decides.
bool MayBeService() {
  PROCESS_BASIC_INFORMATION self{};
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &self, sizeof self, nullptr) != 0) {
    return true;
  }
  const auto parent_id = static_cast<DWORD>(self.InheritedFromUniqueProcessId);
  if (parent_id == 0) return false;  // no parent, as under Wine from a Unix shell
  HANDLE parent = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent_id);
  if (parent == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // gone: not the SCM
  wchar_t image[MAX_PATH];
  DWORD size = MAX_PATH;
  const bool named = QueryFullProcessImageNameW(parent, 0, image, &size) != 0;
  CloseHandle(parent);
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (!named || n == 0 || n >= MAX_PATH) return true;
  return lstrcmpiW(image, (std::wstring(system, n) + L"\\services.exe").c_str()) == 0;
}

DWORD WINAPI Control(DWORD control, DWORD /*type*/, void* /*data*/, void* /*context*/) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN:
      // The SCM's dispatcher thread must not wait for the files to close.
      std::thread([control] {
        log::Info(control == SERVICE_CONTROL_STOP ? "stop" : "system shutdown",
                  " asked by the Service Control Manager: closing the store files");
        StopInOrder();
        ServiceStatus::Current()->Stopped(0);
        std::_Exit(0);
      }).detach();
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD /*argc*/, wchar_t** argv) {
  const std::wstring name = argv[0];
  ServiceStatus* status = ServiceStatus::Start(name, Control);
  if (status == nullptr) return;
  // From here on errors reach the Event Log, refusals before the log file
  // is open among them.
  if (std::shared_ptr<EventLogHook> events = EventLogHook::Open()) log::AddHook(events);
  // Its own command line (the service's ImagePath), not the start's
  // arguments: the SCM passes those to ServiceMain.
  Result<std::vector<std::string>> options = PrepareService(name, Arguments(0, nullptr));
  int refused = 1;
  if (!options.ok()) {
    log::Error(options.error().Text());
  } else {
    refused = service_body(*options);  // returns only when the start is refused
    if (refused != 0) {
      log::Error("the service did not start (status ", refused, "): the lines before in its log file say why");
    }
  }
  status->Stopped(refused);
}

}  // namespace

int Run(int argc, char** argv, Body serve) {
  if (MayBeService()) {
    service_body = serve;
    // An own-process service's name here is not read; the SCM names it to
    // ServiceMain.
    wchar_t unused_name[] = L"";
    SERVICE_TABLE_ENTRYW services[] = {{unused_name, ServiceMain}, {nullptr, nullptr}};
    if (StartServiceCtrlDispatcherW(services)) return 0;
  }
  return serve(Arguments(argc, argv));
}

}  // namespace vesk::app
