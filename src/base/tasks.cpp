/*
 * Counts running detached tasks under a mutex and wakes waiters when the count reaches zero.
 */
#include "base/tasks.h"

#include <thread>

namespace vesk {

void Tasks::Start(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Counted before the thread starts, so a Wait called right after Start cannot miss it.
    ++running_;
  }
  std::thread([self = shared_from_this(), fn = std::move(fn)]() mutable {
    {
      auto task = std::move(fn);
      task();
    }
    std::lock_guard<std::mutex> lock(self->mu_);
    if (--self->running_ == 0) self->idle_.notify_all();
  }).detach();
}

void Tasks::Wait() {
  std::unique_lock<std::mutex> lock(mu_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace vesk
