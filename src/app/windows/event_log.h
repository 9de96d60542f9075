// A service's error and fatal log lines also go to the Windows Event Log
// (the Application log, source "VeskGateway", which the installer registers
// with this program's message table), where an administrator looks first.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "log/log.h"

namespace vesk::app {

class EventLogHook : public log::Hook {
 public:
  // The hook, or nullptr when the Event Log cannot be reached.
  static std::shared_ptr<EventLogHook> Open();
  ~EventLogHook() override;

  std::vector<log::Level> Levels() const override { return {log::Level::kError, log::Level::kFatal}; }
  // Reports the line's message as an error event.
  Error Fire(const log::Entry& entry) override;

 private:
  explicit EventLogHook(HANDLE source) : source_(source) {}
  const HANDLE source_;
};

}  // namespace vesk::app
