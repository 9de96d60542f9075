/*
 * Implements the bounded queue between the logger and the live log. The info-level hook pushes
 * formatted lines without waiting, and a reader takes the whole backlog at once under the same
 * mutex, sleeping on the condition variable until lines arrive or the queue closes.
 */
#include "app/loghook.h"

#include <cstdio>

namespace vesk::app {

bool LogQueue::TryPush(std::string line) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // At capacity the new line is refused; no older line is evicted to make room.
    if (lines_.size() >= capacity_) return false;
    lines_.push_back(std::move(line));
  }
  // The notify comes after the lock is released, so a woken reader does not block again on mu_.
  queued_.notify_one();
  return true;
}

bool LogQueue::PopAll(std::deque<std::string>& out) {
  std::unique_lock<std::mutex> lock(mu_);
  queued_.wait(lock, [this] { return closed_ || !lines_.empty(); });
  if (closed_) return false;
  out.clear();
  out.swap(lines_);  // the queue keeps out's emptied storage
  return true;
}

void LogQueue::Close() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
  }
  queued_.notify_all();
}

size_t LogQueue::Size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_.size();
}

Error WebSocketHook::Fire(const log::Entry& entry) {
  if (!Ch->TryPush(log::Format(entry))) std::fputs("error web socket log channel\n", stderr);
  return Error();
}

std::shared_ptr<LogQueue> WSLogChan() {
  static const std::shared_ptr<LogQueue> ch = std::make_shared<LogQueue>(1000);
  return ch;
}

void InitLogHook() { log::AddHook(std::make_shared<WebSocketHook>(WSLogChan())); }

}  // namespace vesk::app
