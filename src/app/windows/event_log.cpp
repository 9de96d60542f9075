/*
 * Sends error and fatal log lines to the Windows Event Log through a registered source held for
 * the hook's lifetime. Each line becomes one error event, with the message as its only insertion
 * string.
 */
#include "app/windows/event_log.h"

#include "app/windows/messages.h"
#include "app/windows/system_message.h"
#include "app/windows/wide.h"

namespace vesk::app {
namespace {

constexpr wchar_t kSource[] = L"VeskGateway";

}  // namespace

std::shared_ptr<EventLogHook> EventLogHook::Open() {
  HANDLE source = RegisterEventSourceW(nullptr, kSource);
  // Callers get nullptr here and can run without the hook.
  if (source == nullptr) return nullptr;
  return std::shared_ptr<EventLogHook>(new EventLogHook(source));
}

EventLogHook::~EventLogHook() { DeregisterEventSource(source_); }

vesk::Error EventLogHook::Fire(const log::Entry& entry) {
  const std::wstring text = Wide(entry.message);
  const wchar_t* strings[] = {text.c_str()};
  // One string and no raw data are sent; VESK_MSG_LOG_LINE names the entry in the message table.
  if (!ReportEventW(source_, EVENTLOG_ERROR_TYPE, 0, VESK_MSG_LOG_LINE, nullptr, 1, 0, strings, nullptr)) {
    return vesk::Error::New("the Event Log took no entry: " + SystemMessage(GetLastError()));
  }
  return vesk::Error();
}

}  // namespace vesk::app
