// The live log: one broadcaster takes the lines of the log queue and hands
// each to every connected reader. Each reader has a bounded buffer of its
// own; a reader that falls behind loses the lines that find it full and is
// told how many, so neither the logger nor the other readers ever wait for it.
// The lines waiting for a reader go out together, as one message with a line
// break between two lines, so a busy log costs one frame per wake-up rather
// than one per line.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/loghook.h"
#include "httpserver/server.h"

namespace vesk::app {

class LogBroadcaster;

// One connected reader's buffer; leaves the broadcaster when destroyed.
class LogReader : public http::Feed {
 public:
  ~LogReader() override;
  void OnReady(std::function<void()> ready) override;
  // One message: the buffered lines, then "… N lines dropped" when lines
  // were lost since the last call, joined by line breaks. Nothing when no
  // line is waiting.
  void Take(std::vector<std::string>& out) override;

 private:
  friend class LogBroadcaster;
  LogReader(std::shared_ptr<LogBroadcaster> owner, std::size_t capacity)
      : owner_(std::move(owner)), capacity_(capacity) {}
  // Takes the lines in order while the buffer has room and counts the rest
  // as dropped; under owner_->mu_.
  void Offer(const std::deque<std::string>& lines);

  const std::shared_ptr<LogBroadcaster> owner_;
  const std::size_t capacity_;
  std::mutex mu_;  // guards the fields below; taken after owner_->mu_, never before
  std::deque<std::string> lines_;
  std::size_t dropped_ = 0;
  std::function<void()> ready_;
};

class LogBroadcaster : public std::enable_shared_from_this<LogBroadcaster> {
 public:
  // Readers buffer up to reader_lines lines each and start with the last
  // history_lines lines broadcast before they joined.
  struct Limits {
    std::size_t reader_lines = 2000;
    std::size_t history_lines = 100;
  };

  // Starts the thread that drains the queue; lines are dropped while no
  // reader is connected, so the queue never stays full.
  static std::shared_ptr<LogBroadcaster> Start(std::shared_ptr<LogQueue> queue, Limits limits);
  // Closes the queue and waits for the thread.
  ~LogBroadcaster();

  std::unique_ptr<LogReader> NewReader();
  // Readers connected now.
  std::size_t readers();

 private:
  friend class LogReader;
  LogBroadcaster(std::shared_ptr<LogQueue> queue, Limits limits) : queue_(std::move(queue)), limits_(limits) {}
  void Run();
  // Offers the lines to every reader and keeps them in the history.
  void Hand(std::deque<std::string>& batch);
  void Leave(LogReader* reader);

  const std::shared_ptr<LogQueue> queue_;
  const Limits limits_;
  std::mutex mu_;  // guards the fields below
  std::vector<LogReader*> readers_;
  std::deque<std::string> history_;
  std::thread thread_;
};

// The "/ws" route: the client's first message must be the admin key
// (compared in constant time), sent within `key_within`; it then receives
// the live log.
http::WebSocketRoute LiveLogRoute(std::shared_ptr<LogBroadcaster> broadcaster,
                                  std::function<const std::string&()> admin_key,
                                  std::chrono::milliseconds key_within);

}  // namespace vesk::app
