// Background tasks that run on threads of their own and are not awaited by
// the service. Wait() lets a test see them all end before it closes what the
// tasks use.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vesk {

class Tasks : public std::enable_shared_from_this<Tasks> {
 public:
  static std::shared_ptr<Tasks> New() { return std::shared_ptr<Tasks>(new Tasks()); }

  // Runs fn on a detached thread; fn and what it holds are destroyed on that
  // thread before the task counts as ended.
  void Start(std::function<void()> fn);
  // Returns once no task is running.
  void Wait();

 private:
  Tasks() = default;

  std::mutex mu_;
  std::condition_variable idle_;
  int running_ = 0;
};

}  // namespace vesk
