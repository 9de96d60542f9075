#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/http_harness.h"

namespace vesk::http {
namespace {

using testing::Client;
using testing::RequestText;
using testing::Running;

std::string Lower(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

TEST(LifecycleTest, AnnouncesTheAddressOnce) {
  Server server;
  ::testing::internal::CaptureStderr();
  std::string out;
  {
    Running running(server);
    out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(server.BoundPort(), running.port());
  }
  const std::string port = std::to_string(server.BoundPort());
  EXPECT_TRUE(out == "http server started on [::]:" + port + "\n" ||
              out == "http server started on 0.0.0.0:" + port + "\n")
      << out;
}

TEST(LifecycleTest, StopEndsServingWhileClientsStayConnected) {
  Server server;
  server.Handle("GET", "/", [](Request&, Response& res) { res.body = "ok"; });
  Running running(server);
  Client idle(running.port());
  Client mid_request(running.port());
  Client kept(running.port());
  ASSERT_TRUE(mid_request.Send("GET / HTTP/1.1\r\n"));
  ASSERT_TRUE(kept.Send(RequestText("GET", "/")));
  ASSERT_TRUE(kept.Read());
  // The server's timeout is 30 s and the client gives up after 10 s, so only
  // Stop can close these in time.
  server.Stop();
  EXPECT_TRUE(idle.SeesClose());
  EXPECT_TRUE(mid_request.SeesClose());
  EXPECT_TRUE(kept.SeesClose());
  EXPECT_EQ(running.StopAndJoin(), "");
}

TEST(LifecycleTest, StopBeforeServingMakesListenAndServeReturn) {
  Server server;
  server.Stop();
  EXPECT_EQ(server.ListenAndServe("0"), "");
}

TEST(LifecycleTest, PortInUseAndBadPortAreErrors) {
  Server first;
  first.Handle("GET", "/", [](Request&, Response& res) { res.body = "first"; });
  Running running(first);
  const std::string port = std::to_string(running.port());

  Server second;
  std::string err = second.ListenAndServe(port);
  EXPECT_NE(Lower(err).find("address already in use"), std::string::npos) << err;
  EXPECT_NE(err.find(":" + port), std::string::npos) << err;
  EXPECT_NE(Server().ListenAndServe("http"), "");
  EXPECT_NE(Server().ListenAndServe("65536"), "");

  Client client(running.port());
  ASSERT_TRUE(client.Send(RequestText("GET", "/")));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "first");
}

// Lets every handler through only once `count` of them are running at once:
// they can all finish only if each connection has a thread of its own.
class Gate {
 public:
  explicit Gate(int count) : count_(count) {}
  bool Pass() {
    std::unique_lock lock(mu_);
    if (++inside_ >= count_) open_.notify_all();
    // The bound only keeps a broken server from hanging the test.
    return open_.wait_for(lock, std::chrono::seconds(60), [this] { return inside_ >= count_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable open_;
  const int count_;
  int inside_ = 0;
};

TEST(LifecycleTest, ConnectionThreadsHaveSmallStacks) {
  std::atomic<std::size_t> stack = 0;
  Server server;
  server.Handle("GET", "/", [&stack](Request&, Response&) {
    pthread_attr_t attr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &size);
      pthread_attr_destroy(&attr);
    }
    stack = size;
  });
  Running running(server);
  Client client(running.port());
  ASSERT_TRUE(client.Send(RequestText("GET", "/")));
  ASSERT_TRUE(client.Read());
  EXPECT_GT(stack, 0u);
  EXPECT_LE(stack, 1u << 20);  // the system's default is several MiB
}

TEST(LifecycleTest, PastTheConnectionCapClientsWaitForOneToClose) {
  constexpr int kCap = 2;
  std::mutex mu;
  std::condition_variable changed;
  int inside = 0;
  int most_inside = 0;
  Server server(ServerOptions{.max_connections = kCap});
  // Each handler waits for a third to join it; only a missing cap lets one in.
  // The bound lets them finish when none comes.
  server.Handle("GET", "/", [&](Request&, Response&) {
    std::unique_lock lock(mu);
    most_inside = std::max(most_inside, ++inside);
    changed.notify_all();
    changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return inside > kCap; });
    --inside;
  });
  Running running(server);
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i <= kCap; ++i) {
    clients.push_back(std::make_unique<Client>(running.port()));
    ASSERT_TRUE(clients.back()->Send(RequestText("GET", "/", "Connection: close\r\n"))) << i;
  }
  for (int i = 0; i <= kCap; ++i) {
    auto reply = clients[i]->Read();
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(reply->status, 200);
    clients[i].reset();  // frees a place for the one waiting
  }
  std::lock_guard lock(mu);
  EXPECT_EQ(most_inside, kCap);
}

TEST(LifecycleTest, AConnectionAnsweredWithCloseFreesItsPlaceSoon) {
  Server server(ServerOptions{.max_connections = 1});
  server.Handle("GET", "/", [](Request&, Response& res) { res.body = "ok"; });
  Running running(server);
  Client first(running.port());
  ASSERT_TRUE(first.Send(RequestText("GET", "/", "Connection: close\r\n")));
  ASSERT_TRUE(first.Read());
  // The first client neither closes nor sends. The server's timeout is 30 s
  // and the second client gives up after 10 s, so it is served only if the
  // server lets go of the first soon.
  Client second(running.port());
  ASSERT_TRUE(second.Send(RequestText("GET", "/")));
  auto reply = second.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "ok");
}

TEST(LifecycleTest, ThousandConcurrentKeepAliveConnections) {
  constexpr int kClients = 1000;
  testing::RaiseDescriptorLimit();
  Gate gate(kClients);
  Server server;
  server.Handle("GET", "/gate/:n", [&gate](Request& req, Response& res) {
    if (!gate.Pass()) res.status = 503;
    res.body = req.Param("n");
  });
  server.Handle("GET", "/again/:n", [](Request& req, Response& res) { res.body = req.Param("n"); });
  Running running(server);

  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Client>(running.port()));
    ASSERT_TRUE(clients.back()->connected()) << i;
  }
  for (std::string_view route : {"/gate/", "/again/"}) {
    for (int i = 0; i < kClients; ++i) {
      ASSERT_TRUE(clients[i]->Send(RequestText("GET", std::string(route) + std::to_string(i)))) << i;
    }
    for (int i = 0; i < kClients; ++i) {
      auto reply = clients[i]->Read();
      ASSERT_TRUE(reply) << route << i;
      ASSERT_EQ(reply->status, 200) << route << i;
      ASSERT_EQ(reply->body, std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace vesk::http
