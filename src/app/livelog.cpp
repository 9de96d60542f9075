/*
 * Run drains the log queue in batches; under mu_, Hand offers each batch to every registered
 * reader and keeps the newest lines as history. A reader copies what fits into its own buffer and
 * calls its ready callback when that buffer turns non-empty; Take then empties it into one
 * message. Readers hold a shared_ptr to the broadcaster, so it outlives them, and unregister in
 * their destructor. Locks go broadcaster first, reader second.
 */
#include "app/livelog.h"

#include <algorithm>

#include "middleware/auth.h"

namespace vesk::app {
namespace {

// After handing lines out, the broadcaster lets the lines logged meanwhile
// gather in the queue, so a busy log wakes it, and each reader, at most a
// hundred times a second. The queue's 1000 lines hold 10 ms of a log of
// 100,000 lines a second.
constexpr std::chrono::milliseconds kGather{10};

}  // namespace

LogReader::~LogReader() { owner_->Leave(this); }

void LogReader::OnReady(std::function<void()> ready) {
  std::lock_guard<std::mutex> lock(mu_);
  ready_ = std::move(ready);
  // Lines may already wait, such as history offered at creation, and no later empty-to-non-empty
  // change would call ready_. ready_ runs under mu_, so it must not call Take on this thread.
  if (!lines_.empty()) ready_();
}

void LogReader::Take(std::vector<std::string>& out) {
  std::string message;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (lines_.empty()) return;
    std::size_t size = lines_.size();
    for (const std::string& line : lines_) size += line.size();
    // The size counts one line break per line, and the 32 bytes leave room for the dropped-lines
    // notice.
    message.reserve(size + 32);
    for (const std::string& line : lines_) message.append(line).push_back('\n');
    lines_.clear();
    // Only a full buffer drops lines, so the notice follows the lines it kept.
    if (dropped_ > 0) message.append("… ").append(std::to_string(dropped_)).append(" lines dropped\n");
    dropped_ = 0;
  }
  // Drops the final line break: lines "a" and "b" with 3 dropped give "a\nb\n… 3 lines dropped".
  message.pop_back();
  out.push_back(std::move(message));
}

void LogReader::Offer(const std::deque<std::string>& lines) {
  std::lock_guard<std::mutex> lock(mu_);
  const bool was_empty = lines_.empty();
  // Guards against an overfull buffer: with capacity 2000 and 1990 held, 25 offered lines keep 10
  // and drop 15.
  const std::size_t room = capacity_ - std::min(capacity_, lines_.size());
  const std::size_t kept = std::min(room, lines.size());
  lines_.insert(lines_.end(), lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept));
  dropped_ += lines.size() - kept;
  // Calls ready only when the buffer turns non-empty, so a reader is woken once until it takes its
  // lines.
  if (was_empty && !lines_.empty() && ready_) ready_();
}

std::shared_ptr<LogBroadcaster> LogBroadcaster::Start(std::shared_ptr<LogQueue> queue, Limits limits) {
  std::shared_ptr<LogBroadcaster> b(new LogBroadcaster(std::move(queue), limits));
  // The thread gets a raw pointer so that it does not keep the broadcaster alive; the destructor
  // joins it.
  b->thread_ = std::thread([raw = b.get()] { raw->Run(); });
  return b;
}

LogBroadcaster::~LogBroadcaster() {
  queue_->Close();
  thread_.join();
}

std::size_t LogBroadcaster::readers() {
  std::lock_guard lock(mu_);
  return readers_.size();
}

std::unique_ptr<LogReader> LogBroadcaster::NewReader() {
  std::unique_ptr<LogReader> reader(new LogReader(shared_from_this(), limits_.reader_lines));
  std::lock_guard<std::mutex> lock(mu_);
  // Offering history and registering under one lock means each line reaches the new reader once,
  // either from history or from a later Hand.
  reader->Offer(history_);
  readers_.push_back(reader.get());
  return reader;
}

void LogBroadcaster::Leave(LogReader* reader) {
  std::lock_guard<std::mutex> lock(mu_);
  std::erase(readers_, reader);
}

void LogBroadcaster::Run() {
  std::deque<std::string> batch;
  // Ends once PopAll answers false, which follows the destructor closing the queue.
  while (queue_->PopAll(batch)) {
    Hand(batch);
    std::this_thread::sleep_for(kGather);
  }
}

void LogBroadcaster::Hand(std::deque<std::string>& batch) {
  std::lock_guard<std::mutex> lock(mu_);
  for (LogReader* r : readers_) r->Offer(batch);
  if (limits_.history_lines == 0) return;
  for (std::string& line : batch) {
    // Drops the oldest line when history is full.
    if (history_.size() == limits_.history_lines) history_.pop_front();
    history_.push_back(std::move(line));
  }
}

http::WebSocketRoute LiveLogRoute(std::shared_ptr<LogBroadcaster> broadcaster,
                                  std::function<const std::string&()> admin_key,
                                  std::chrono::milliseconds key_within) {
  http::WebSocketRoute route;
  route.first_message_within = key_within;
  route.open = [broadcaster = std::move(broadcaster),
                admin_key = std::move(admin_key)](std::string_view first) -> std::unique_ptr<http::Feed> {
    // admin_key is read at each opening, so a changed key applies to new connections; nullptr
    // refuses the socket.
    if (!middleware::ConstantTimeEquals(first, admin_key())) return nullptr;
    return broadcaster->NewReader();
  };
  return route;
}

}  // namespace vesk::app
