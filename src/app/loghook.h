// Copies every info-level log line into a bounded in-memory queue, which the
// live log on "/ws" reads (livelog.h). Producers never wait: when the queue
// is full the line is dropped with a note on standard error.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "log/log.h"

namespace vesk::app {

class LogQueue {
 public:
  explicit LogQueue(size_t capacity) : capacity_(capacity) {}
  bool TryPush(std::string line);
  // Waits until lines are queued and puts them all, oldest first, in place
  // of out's content; false once the queue is closed.
  bool PopAll(std::deque<std::string>& out);
  // Wakes PopAll for good; pushes are still taken.
  void Close();
  size_t Size() const;  // lines waiting

 private:
  const size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable queued_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

class WebSocketHook : public log::Hook {
 public:
  explicit WebSocketHook(std::shared_ptr<LogQueue> ch) : Ch(std::move(ch)) {}
  std::vector<log::Level> Levels() const override { return {log::Level::kInfo}; }
  // Offers the formatted line; always reports success.
  Error Fire(const log::Entry& entry) override;

  std::shared_ptr<LogQueue> Ch;
};

// The process-wide queue, with room for 1000 lines.
std::shared_ptr<LogQueue> WSLogChan();

// Creates the queue and adds the hook to the logger; done before main runs.
void InitLogHook();

}  // namespace vesk::app
