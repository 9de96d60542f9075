#include "app/livelog.h"

#include <gtest/gtest.h>

#include <charconv>
#include <condition_variable>

#include "support/http_harness.h"
#include "support/wait.h"
#include "support/ws_client.h"

namespace vesk::app {
namespace {

using namespace std::chrono_literals;
using http::testing::Exchange;
using http::testing::Running;
using http::testing::WsClient;

const std::string kKey = "live-key";

// Logs `line` until a message holding it reaches the reader (at most 100
// tries, 200 ms apart): the reader is then in, and earlier lines may have
// reached it too.
bool Reaches(LogQueue& queue, WsClient& reader, const std::string& line) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    queue.TryPush(line);
    auto m = reader.Read(200ms);
    if (m && m->text.find(line) != std::string::npos) return true;
  }
  return false;
}

// The lines of the messages a reader handed out.
std::vector<std::string> Lines(const std::vector<std::string>& messages) {
  std::vector<std::string> lines;
  for (const std::string& m : messages) {
    for (std::size_t start = 0;;) {
      std::size_t end = m.find('\n', start);
      lines.push_back(m.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return lines;
}

// Collects what a reader hands out, as the WebSocket session would take it.
struct Collector {
  std::unique_ptr<LogReader> reader;
  std::mutex mu;
  std::condition_variable ready;
  bool signalled = false;

  explicit Collector(std::unique_ptr<LogReader> r) : reader(std::move(r)) {
    reader->OnReady([this] {
      std::lock_guard lock(mu);
      signalled = true;
      ready.notify_all();
    });
  }
  // Takes until `n` lines (drop notices included) have come.
  std::vector<std::string> TakeUntil(std::size_t n) {
    std::vector<std::string> messages;
    while (Lines(messages).size() < n) {
      std::unique_lock lock(mu);
      if (!ready.wait_for(lock, 10s, [this] { return signalled; })) break;
      signalled = false;
      lock.unlock();
      reader->Take(messages);
    }
    return Lines(messages);
  }
};

// The lines "0".."n-1" through the queue, as the log hook offers them.
void Log(LogQueue& q, int from, int to) {
  for (int i = from; i < to; ++i) ASSERT_TRUE(q.TryPush(std::to_string(i)));
}

TEST(LogBroadcaster, EveryReaderGetsEveryLineInOrderAfterTheRecentHistory) {
  auto queue = std::make_shared<LogQueue>(1000);
  auto b = LogBroadcaster::Start(queue, {.reader_lines = 1000, .history_lines = 3});
  Collector early(b->NewReader());
  Log(*queue, 0, 5);
  EXPECT_EQ(early.TakeUntil(5), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  Collector late(b->NewReader());  // joins with the last three lines
  Log(*queue, 5, 7);
  EXPECT_EQ(late.TakeUntil(5), (std::vector<std::string>{"2", "3", "4", "5", "6"}));
  EXPECT_EQ(early.TakeUntil(2), (std::vector<std::string>{"5", "6"}));
  early.reader.reset();  // leaving takes nothing from the others
  Log(*queue, 7, 8);
  EXPECT_EQ(late.TakeUntil(1), (std::vector<std::string>{"7"}));
}

TEST(LogBroadcaster, AFullReaderLosesTheNewestLinesAndIsToldHowMany) {
  auto queue = std::make_shared<LogQueue>(1000);
  auto b = LogBroadcaster::Start(queue, {.reader_lines = 4, .history_lines = 0});
  Collector slow(b->NewReader());
  Log(*queue, 0, 10);  // nobody takes meanwhile
  // Once the queue is empty and a reader can join, every line has been offered.
  ASSERT_TRUE(vesk::testing::WaitUntil([&] { return queue->Size() == 0; }, 10s));
  b->NewReader();
  std::vector<std::string> got;
  slow.reader->Take(got);
  EXPECT_EQ(got, std::vector<std::string>{"0\n1\n2\n3\n… 6 lines dropped"});
  got.clear();
  slow.reader->Take(got);  // nothing waits
  EXPECT_TRUE(got.empty());
  Log(*queue, 10, 11);
  EXPECT_EQ(slow.TakeUntil(1), std::vector<std::string>{"10"});
}

// The "/ws" route on a real server with the broadcaster behind it. Clients
// that should get in send the key at once, long before `key_within`.
struct LiveLog {
  std::shared_ptr<LogQueue> queue = std::make_shared<LogQueue>(1000);
  std::shared_ptr<LogBroadcaster> broadcaster;
  http::Server server;
  explicit LiveLog(LogBroadcaster::Limits limits = {.reader_lines = 2000, .history_lines = 0},
                   std::chrono::milliseconds key_within = 10s)
      : broadcaster(LogBroadcaster::Start(queue, limits)) {
    server.HandleWebSocket("/ws",
                           LiveLogRoute(broadcaster, []() -> const std::string& { return kKey; }, key_within));
    server.Handle("GET", "/ping", [](http::Request&, http::Response& res) { res.body = "pong"; });
  }
};

TEST(LiveLogRoute, TheKeyOpensTheLogAndAnythingElseIsClosed) {
  LiveLog live;
  Running running(live.server);
  for (const std::string& wrong : {std::string("live-ke"), kKey + " ", std::string("LIVE-KEY"), std::string()}) {
    WsClient c(running.port(), "/ws");
    ASSERT_EQ(c.status(), 101);
    ASSERT_TRUE(c.SendText(wrong));
    live.queue->TryPush("not for you");
    auto m = c.Read();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->close) << m->text;
    EXPECT_EQ(m->code, 1008);
  }
  WsClient a(running.port(), "/ws");
  WsClient b(running.port(), "/ws");
  ASSERT_TRUE(a.SendText(kKey));
  ASSERT_TRUE(b.SendText(kKey));
  // A line logged once both readers are in reaches both.
  for (WsClient* c : {&a, &b}) ASSERT_TRUE(Reaches(*live.queue, *c, "hello"));
}

// A client that never sends the key is closed once the limit has passed, and
// is sent nothing before, not the lines that reach the readers with the key.
TEST(LiveLogRoute, AClientSilentPastTheKeyLimitIsClosedUnserved) {
  LiveLog live({.reader_lines = 2000, .history_lines = 0}, 300ms);
  Running running(live.server);
  WsClient silent(running.port(), "/ws");
  WsClient keyed(running.port(), "/ws");
  ASSERT_EQ(silent.status(), 101);
  ASSERT_TRUE(keyed.SendText(kKey));
  ASSERT_TRUE(Reaches(*live.queue, keyed, "for readers with the key"));
  auto closed = silent.Read(10s);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->close) << closed->text;
  EXPECT_EQ(closed->code, 1008);
}

// Lines counted by a reader: the numbered lines it received plus the lines
// the drop notices say it lost.
struct Tally {
  std::size_t received = 0;
  std::size_t dropped = 0;
  // False on a line that is neither.
  bool Add(const std::string& message) {
    for (const std::string& line : Lines({message})) {
      if (line.starts_with("… ")) {
        std::size_t n = 0;
        std::from_chars(line.data() + 4, line.data() + line.size(), n);
        dropped += n;
      } else if (line.starts_with("line ")) {
        ++received;
      } else if (line != "marker") {
        return false;
      }
    }
    return true;
  }
};

TEST(LiveLogRoute, AReaderThatStopsReadingHoldsUpNeitherTheLogNorRequestsNorOtherReaders) {
  LiveLog live({.reader_lines = 200, .history_lines = 0});
  Running running(live.server);
  WsClient stalled(running.port(), "/ws", 4096);
  WsClient reading(running.port(), "/ws");
  ASSERT_TRUE(stalled.SendText(kKey));
  ASSERT_TRUE(reading.SendText(kKey));
  // Both are in once a marker reaches the reading one; the stalled one never
  // reads, so its markers wait in its buffer like any other line.
  ASSERT_TRUE(Reaches(*live.queue, reading, "marker"));
  while (reading.Read(300ms)) {
  }
  const std::string pad(300, 'x');
  constexpr int kLines = 40'000;  // 12 MB: far more than the socket buffers hold
  std::size_t offered = 0;
  Tally fast;
  for (int i = 0; i < kLines; ++i) {
    // The queue is never waited for; a line that finds it full is lost there.
    if (live.queue->TryPush("line " + std::to_string(i) + " " + pad)) ++offered;
    if (i % 1000 == 0) {
      EXPECT_EQ(Exchange(running.port(), "GET", "/ping").body, "pong");
    }
  }
  while (fast.received + fast.dropped < offered) {
    auto m = reading.Read();
    ASSERT_TRUE(m) << fast.received << " + " << fast.dropped << " of " << offered;
    ASSERT_TRUE(fast.Add(m->text)) << m->text;
  }
  EXPECT_EQ(fast.received + fast.dropped, offered);
  // The stalled reader, reading at last, learns what it lost, and the count adds up.
  Tally slow;
  while (slow.received + slow.dropped < offered) {
    auto m = stalled.Read();
    ASSERT_TRUE(m) << slow.received << " + " << slow.dropped << " of " << offered;
    ASSERT_TRUE(slow.Add(m->text)) << m->text;
  }
  EXPECT_EQ(slow.received + slow.dropped, offered);
  EXPECT_GT(slow.dropped, 0u);
}

}  // namespace
}  // namespace vesk::app
