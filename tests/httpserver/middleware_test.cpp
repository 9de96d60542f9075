/*
 * Checks how Server middlewares wrap routing. Each Use call adds a layer that takes the next
 * Handler and returns a new one. Layers run in installation order around every request, including
 * the 404, 405 and 500 answers the router makes itself. Trace records what each layer saw under a
 * mutex, because handlers run on server threads, and Take empties it between cases. Other tests
 * show a layer answering without calling next, and a layer that throws being turned into a
 * framework 500 while the connection keeps serving.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "support/http_harness.h"

namespace vesk::http {
namespace {

using testing::Client;
using testing::RequestText;
using testing::Running;

// Records what each layer saw, in order. Requests are sent one at a time.
class Trace {
 public:
  void Add(std::string s) {
    std::lock_guard lock(mu_);
    events_.push_back(std::move(s));
  }
  // Returns the events so far and leaves the list empty, so each case compares only the events of
  // its own request.
  std::vector<std::string> Take() {
    std::lock_guard lock(mu_);
    return std::exchange(events_, {});
  }

 private:
  std::mutex mu_;
  std::vector<std::string> events_;
};

// Builds a layer that logs on entry with the number of path params, tags the response with an
// X-Layer line before calling next, and logs the final status after next returns.
Middleware Traced(Trace& trace, std::string name) {
  return [&trace, name](Handler next) -> Handler {
    return [&trace, name, next](Request& req, Response& res) {
      // params is still empty at this point because routing happens inside next, which is why even
      // /items/7 expects params=0.
      trace.Add(name + " in params=" + std::to_string(req.params.size()));
      // Add rather than Set, so the lines of both layers survive and the reply shows outer before
      // inner.
      res.Add("X-Layer", name);
      next(req, res);
      trace.Add(name + " out " + std::to_string(res.status));
    };
  };
}

TEST(MiddlewareTest, RunInInstallationOrderAroundEveryRequest) {
  Trace trace;
  Server server;
  // The layer installed first becomes the outermost wrapper, so it is entered first and left last.
  server.Use(Traced(trace, "outer"));
  server.Use(Traced(trace, "inner"));
  server.Handle("GET", "/items/:id", [&trace](Request& req, Response&) {
    trace.Add("handler id=" + std::string(req.Param("id")));
  });
  // The thrown exception becomes a 500 that both layers still see on the way out.
  server.Handle("GET", "/boom", [](Request&, Response&) { throw std::runtime_error("fault"); });
  Running running(server);
  Client client(running.port());

  struct Case {
    std::string_view method, target;
    int status;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"GET", "/items/7", 200,
       {"outer in params=0", "inner in params=0", "handler id=7", "inner out 200", "outer out 200"}},
      // Unrouted path and unrouted method still pass every layer; the router's
      // answer is visible to them on the way out.
      {"GET", "/missing", 404, {"outer in params=0", "inner in params=0", "inner out 404", "outer out 404"}},
      {"DELETE", "/items/7", 405, {"outer in params=0", "inner in params=0", "inner out 405", "outer out 405"}},
      {"GET", "/boom", 500, {"outer in params=0", "inner in params=0", "inner out 500", "outer out 500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::string(c.target));
    ASSERT_TRUE(client.Send(RequestText(c.method, c.target)));
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    // Headers set before next() survive the router's own answers.
    EXPECT_EQ(reply->Headers("X-Layer"), (std::vector<std::string>{"outer", "inner"}));
    // A handler event appears only where a route matched; the router's own answers add none.
    EXPECT_EQ(trace.Take(), c.events);
  }
}

TEST(MiddlewareTest, CanAnswerBeforeRouting) {
  // Atomic because the handler writes it on a server thread while the test thread reads it.
  std::atomic<bool> handler_ran = false;
  Server server;
  server.Use([](Handler next) -> Handler {
    return [next](Request& req, Response& res) {
      // Only the exact value key passes. Otherwise the layer answers 403 itself and routing never
      // runs, which is why /unknown gets 403 rather than 404.
      if (req.Header("Authorization") == "key") return next(req, res);
      res.status = 403;
      res.body = "unauthorized";
    };
  });
  server.Handle("GET", "/r", [&handler_ran](Request&, Response&) { handler_ran = true; });
  Running running(server);
  Client client(running.port());

  for (std::string_view target : {"/r", "/unknown"}) {
    SCOPED_TRACE(std::string(target));
    ASSERT_TRUE(client.Send(RequestText("GET", target)));
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(reply->body, "unauthorized");
  }
  EXPECT_FALSE(handler_ran);
  ASSERT_TRUE(client.Send(RequestText("GET", "/r", "Authorization: key\r\n")));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(handler_ran);
}

TEST(MiddlewareTest, ThrowingMiddlewareIsAnsweredAndServingGoesOn) {
  Server server;
  server.Use([](Handler next) -> Handler {
    return [next](Request& req, Response& res) {
      // Set before the throw, so the test can show that the failed response is replaced whole
      // rather than patched.
      res.Set("X-Lost", "1");
      if (req.path == "/bad") throw std::logic_error("middleware fault");
      next(req, res);
    };
  });
  server.Handle("GET", "/ok", [](Request&, Response& res) { res.body = "ok"; });
  Running running(server);
  Client client(running.port());

  // Both requests go out in one send on one connection, so a reply to the second one shows the
  // connection outlived the fault.
  ASSERT_TRUE(client.Send(RequestText("GET", "/bad") + RequestText("GET", "/ok")));
  auto failed = client.Read();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(failed->body, "{\"message\":\"Internal Server Error\"}\n");
  EXPECT_EQ(failed->Header("X-Lost"), "");  // a half-made answer is discarded
  auto ok = client.Read();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "ok");
}

}  // namespace
}  // namespace vesk::http
