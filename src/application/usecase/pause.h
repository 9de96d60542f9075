// What the workers wait for between two cycles.
#pragma once

namespace vesk::application {

class Pause {
 public:
  virtual ~Pause() = default;
  // Waits out one pause; answers whether the worker goes on with its next
  // cycle (the service's pause always answers yes).
  virtual bool Wait() = 0;
};

// The service's pause: Settings.RunLevel.S.WorkerPause seconds, read anew at
// every pause. When the run-level settings are replaced during a pause, the
// new value applies to it at once: the pause ends once that many seconds
// have passed since it began.
class SettingsPause : public Pause {
 public:
  bool Wait() override;
};

}  // namespace vesk::application
