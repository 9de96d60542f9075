/*
 * Waits until WorkerPause seconds, taken from the settings in force at each moment, have passed
 * since the pause began.
 */
#include "application/usecase/pause.h"

#include <chrono>

#include "config/params.h"

namespace vesk::application {

bool SettingsPause::Wait() {
  const auto begun = std::chrono::steady_clock::now();
  config::Settings().RunLevel.S.WaitUntil([begun](const models::RunLevelSettings& s) {
    return begun + std::chrono::seconds(s.WorkerPause);
  });
  return true;
}

}  // namespace vesk::application
