/*
 * Checks WebSocket routes alongside plain HTTP routes on one Server. LiveServer installs a
 * middleware that refuses some requests, a /live WebSocket route whose open callback records every
 * first message and returns an OutboxFeed only for the exact text "open sesame", and a plain /echo
 * route. Outbox is the state the test shares with its feeds: Push queues a line and calls the
 * feed's ready callback, and Take drains the queue. Its feeds_alive count, guarded by the
 * condition variable, lets the test wait until the server has created or dropped feeds.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "support/http_harness.h"
#include "support/ws_client.h"

namespace vesk::http {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::RequestText;
using testing::Running;
using testing::WsClient;

// What the test and the feeds it hands out share.
struct Outbox {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::string> lines;
  // Set through OnReady and cleared when the feed is destroyed; Push and OnReady both call it with
  // mu held.
  std::function<void()> ready;
  std::vector<std::string> first_messages;  // what clients opened with, accepted or not
  // Changed only under mu and followed by notify_all, so WaitForFeeds sees both creation and
  // destruction.
  int feeds_alive = 0;

  void Push(std::string line) {
    std::lock_guard lock(mu);
    lines.push_back(std::move(line));
    // Lines stay queued until the feed's Take drains them; ready only signals that some are
    // waiting.
    if (ready) ready();
  }
  // Waits up to 10 seconds for exactly n live feeds and returns false on timeout, so a fault fails
  // the test instead of hanging it.
  bool WaitForFeeds(int n) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, 10s, [&] { return feeds_alive == n; });
  }
};

class OutboxFeed : public Feed {
 public:
  explicit OutboxFeed(Outbox& o) : o_(o) {
    std::lock_guard lock(o_.mu);
    ++o_.feeds_alive;
    o_.changed.notify_all();
  }
  ~OutboxFeed() override {
    std::lock_guard lock(o_.mu);
    // Clearing ready keeps later Push calls from calling a callback that belongs to a feed that is
    // gone.
    o_.ready = nullptr;
    --o_.feeds_alive;
    o_.changed.notify_all();
  }
  void OnReady(std::function<void()> ready) override {
    std::lock_guard lock(o_.mu);
    o_.ready = std::move(ready);
    // Lines pushed before the client arrived are signalled at once, which is how the first test's
    // queued line reaches the client.
    if (!o_.lines.empty()) o_.ready();
  }
  void Take(std::vector<std::string>& out) override {
    std::lock_guard lock(o_.mu);
    // Moves out every queued line and then clears the queue, so each line goes to one Take only.
    for (std::string& l : o_.lines) out.push_back(std::move(l));
    o_.lines.clear();
  }

 private:
  Outbox& o_;
};

// "/live" opens for the first message "open sesame"; "/echo" is plain HTTP
// beside it; a middleware turns away requests carrying "X-Refuse".
struct LiveServer {
  Server server;
  Outbox outbox;
  // first_within bounds how long the route waits for a first message; one test shortens it to 300
  // ms to cover a silent client.
  explicit LiveServer(std::chrono::milliseconds first_within = 10s) {
    server.Use([](Handler next) -> Handler {
      return [next](Request& req, Response& res) {
        if (!req.Header("X-Refuse").empty()) {
          res.status = 403;
          res.body = "refused";
          return;
        }
        next(req, res);
      };
    });
    WebSocketRoute route;
    route.first_message_within = first_within;
    route.open = [this](std::string_view first) -> std::unique_ptr<Feed> {
      {
        std::lock_guard lock(outbox.mu);
        // Recorded before the check, so refused first messages are kept as well.
        outbox.first_messages.emplace_back(first);
      }
      // Returning nullptr refuses the client, which the tests then see as a close with code 1008.
      if (first != "open sesame") return nullptr;
      return std::make_unique<OutboxFeed>(outbox);
    };
    server.HandleWebSocket("/live", route);
    server.Handle("GET", "/echo", [](Request&, Response& res) { res.body = "plain"; });
  }
};

TEST(WebSocketTest, AcceptedClientReceivesTheFeedInOrder) {
  LiveServer s;
  // Pushed before the server runs, so the line is waiting when OnReady is called.
  s.outbox.Push("queued before the client came");
  Running running(s.server);
  {
    WsClient client(running.port(), "/live");
    ASSERT_EQ(client.status(), 101);
    ASSERT_TRUE(client.SendText("open sesame"));
    std::optional<testing::WsMessage> m = client.Read();
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->close);
    EXPECT_EQ(m->text, "queued before the client came");
    // Reading these 500 lines back one by one checks that none is lost or reordered across the
    // feed's Take calls.
    for (int i = 0; i < 500; ++i) s.outbox.Push("line " + std::to_string(i));
    // Messages after the first one are not taken as anything.
    ASSERT_TRUE(client.SendText("ignored"));
    for (int i = 0; i < 500; ++i) {
      m = client.Read();
      ASSERT_TRUE(m) << i;
      ASSERT_EQ(m->text, "line " + std::to_string(i));
    }
    EXPECT_EQ(s.outbox.first_messages, std::vector<std::string>{"open sesame"});
    // A normal close code; the server answers with a close of its own and then ends the
    // connection.
    ASSERT_TRUE(client.SendClose(1000));
    m = client.Read();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->close);
    EXPECT_TRUE(client.SeesEnd());
  }
  // A client that has closed gives its feed up.
  EXPECT_TRUE(s.outbox.WaitForFeeds(0));
}

TEST(WebSocketTest, RefusedOrSilentClientIsClosedWithPolicyViolationAndSentNothing) {
  LiveServer s(300ms);
  s.outbox.Push("never for the refused");
  Running running(s.server);
  struct Case {
    std::optional<std::string> first;
  } cases[] = {{"open sesame!"}, {""}, {std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.value_or("<silent>"));
    WsClient client(running.port(), "/live");
    ASSERT_EQ(client.status(), 101);
    if (c.first) {
      ASSERT_TRUE(client.SendText(*c.first));
    }
    std::optional<testing::WsMessage> m = client.Read();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->close);
    EXPECT_EQ(m->code, 1008);
    ASSERT_TRUE(client.SendClose(1008));
    EXPECT_TRUE(client.SeesEnd());
  }
  // The silent client sent nothing, so only two first messages were recorded.
  EXPECT_EQ(s.outbox.first_messages, (std::vector<std::string>{"open sesame!", ""}));
}

TEST(WebSocketTest, PlainRequestsAndRefusalsGoTheUsualWay) {
  LiveServer s;
  Running running(s.server);
  {
    // Without an upgrade the path is an ordinary one, here without a route.
    Client c(running.port());
    ASSERT_TRUE(c.Send(RequestText("GET", "/live")));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body, "{\"message\":\"Not Found\"}\n");
  }
  {
    // An upgrade of a path without a WebSocket route is routed as HTTP.
    WsClient c(running.port(), "/echo");
    // The upgrade on /echo is answered by the plain route with 200 instead of 101.
    EXPECT_EQ(c.status(), 200);
  }
  {
    // Middlewares see the upgrade request first and may answer it.
    Client c(running.port());
    ASSERT_TRUE(c.Send(RequestText("GET", "/live", "X-Refuse: 1\r\n" + std::string(testing::kUpgradeHeaders))));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(r->body, "refused");
  }
  {
    // An upgrade the protocol does not allow is answered by the handshake.
    Client c(running.port());
    // Only the Upgrade and Connection lines are sent here, not kUpgradeHeaders as above, and the
    // handshake rejects the request with 400.
    ASSERT_TRUE(c.Send(RequestText("GET", "/live", "Upgrade: websocket\r\nConnection: Upgrade\r\n")));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
  }
}

TEST(WebSocketTest, TwoClientsAreServedAtOnceAndStopEndsThem) {
  LiveServer s;
  Running running(s.server);
  WsClient a(running.port(), "/live");
  WsClient b(running.port(), "/live");
  ASSERT_TRUE(a.SendText("open sesame"));
  // b is refused while a is accepted, and both connections are open at the same time.
  ASSERT_TRUE(b.SendText("wrong"));
  std::optional<testing::WsMessage> m = b.Read();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code, 1008);
  // Exactly one feed exists, because the wrong first message from b created none.
  ASSERT_TRUE(s.outbox.WaitForFeeds(1));
  s.outbox.Push("to a");
  m = a.Read();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text, "to a");
  // Plain requests are served meanwhile.
  Client c(running.port());
  ASSERT_TRUE(c.Send(RequestText("GET", "/echo")));
  auto r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "plain");
  // An empty string means a clean stop; stopping also ends the open WebSocket client and drops its
  // feed.
  EXPECT_EQ(running.StopAndJoin(), "");
  EXPECT_TRUE(a.SeesEnd());
  EXPECT_EQ(s.outbox.feeds_alive, 0);
}

TEST(WebSocketTest, RoutesListsEveryPatternOnce) {
  Server server;
  Handler h = [](Request&, Response&) {};
  server.Handle("GET", "units", h);
  server.Handle("POST", "/unit", h);
  server.Handle("GET", "/unit/:guid", h);
  server.Handle("DELETE", "/unit/:guid", h);
  server.Handle("GET", "/unit/:guid/nocache", h);
  server.Handle("GET", "myenterprise/:entguid/stockentry/:guid", h);
  server.Handle("GET", "/", h);
  server.Handle("GET", "/console/", h);
  server.Handle("GET", "/unit/:guid", h);  // replaces the first
  server.HandleWebSocket("/ws", WebSocketRoute{});
  // Routes are listed sorted by method and then pattern, with leading slashes added, the repeated
  // GET /unit/:guid listed once, and the WebSocket path listed under GET.
  const std::vector<RouteEntry> want = {
      {"DELETE", "/unit/:guid"}, {"GET", "/"}, {"GET", "/console/"},
      {"GET", "/myenterprise/:entguid/stockentry/:guid"}, {"GET", "/unit/:guid"}, {"GET", "/unit/:guid/nocache"},
      {"GET", "/units"}, {"GET", "/ws"}, {"POST", "/unit"},
  };
  EXPECT_EQ(server.Routes(), want);
}

}  // namespace
}  // namespace vesk::http
