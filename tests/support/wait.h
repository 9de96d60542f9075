// Waiting on observable state instead of for a fixed time.
#pragma once

#include <chrono>
#include <thread>

namespace vesk::testing {

// Polls done() every 20 ms until it holds or `limit` has passed; then its
// last answer.
template <class F>
bool WaitUntil(F done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace vesk::testing
