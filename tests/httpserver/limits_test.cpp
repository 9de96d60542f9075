#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "support/http_harness.h"

namespace vesk::http {
namespace {

using testing::Client;
using testing::RequestText;
using testing::Running;

class LimitsTest : public ::testing::Test {
 protected:
  explicit LimitsTest(ServerOptions options = {}) : server_(options) {
    server_.Handle("POST", "/", [](Request& req, Response& res) { res.body = std::to_string(req.body.size()); });
    server_.Handle("GET", "/", [](Request&, Response& res) { res.body = "ok"; });
    server_.Handle("GET", "/smuggled", [this](Request&, Response&) { ++smuggled_; });
    running_.emplace(server_);
  }

  // The refused client got `status` and then saw the connection closed, and
  // the server still serves a fresh one.
  void ExpectRefusedAndStillServing(Client& client, int status) {
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, status);
    EXPECT_EQ(reply->Header("Connection"), "close");
    EXPECT_EQ(reply->Header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_TRUE(client.SeesClose());
    Client fresh(running_->port());
    ASSERT_TRUE(fresh.Send(RequestText("GET", "/")));
    auto ok = fresh.Read();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->body, "ok");
  }

  Server server_;
  std::atomic<int> smuggled_ = 0;
  std::optional<Running> running_;
};

TEST_F(LimitsTest, HeaderOver64KiBIs431) {
  Client client(running_->port());
  ASSERT_TRUE(client.Send(RequestText("GET", "/", "X-Big: " + std::string(64 * 1024, 'a') + "\r\n")));
  ExpectRefusedAndStillServing(client, 431);
}

TEST_F(LimitsTest, HeaderJustUnderTheLimitIsServed) {
  Client client(running_->port());
  ASSERT_TRUE(client.Send(RequestText("GET", "/", "X-Big: " + std::string(60 * 1024, 'a') + "\r\n")));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "ok");
}

TEST_F(LimitsTest, AnnouncedBodyOver64MiBIs413BeforeReadingIt) {
  Client client(running_->port());
  // No body follows yet: the answer must come from the announced length alone.
  ASSERT_TRUE(client.Send("POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 67108865\r\n\r\n"));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 413);
  // A client that sends on regardless (more than the socket buffers hold) is
  // not reset: the server discards its input until it closes.
  EXPECT_TRUE(client.Send(std::string(32 << 20, 'z')));
  EXPECT_TRUE(client.SeesClose());
}

TEST_F(LimitsTest, ChunkedBodyOver64MiBIs413) {
  Client client(running_->port());
  const std::string chunk = "100000\r\n" + std::string(1 << 20, 'x') + "\r\n";  // 1 MiB each
  ASSERT_TRUE(client.Send("POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // The server drains what follows its answer, so these writes all complete.
  for (int i = 0; i < 65; ++i) ASSERT_TRUE(client.Send(chunk));
  ExpectRefusedAndStillServing(client, 413);
}

TEST_F(LimitsTest, BodyOfExactly64MiBIsServed) {
  Client client(running_->port());
  ASSERT_TRUE(client.Send("POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 67108864\r\n\r\n"));
  ASSERT_TRUE(client.Send(std::string(64 << 20, 'y')));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "67108864");
}

TEST_F(LimitsTest, MalformedRequestsAre400) {
  const std::string_view cases[] = {
      "GARBAGE\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: t\r\nNo colon here\r\n\r\n",
      "GET / HTTP/9.Z\r\n\r\n",
      "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: abc\r\n\r\n",
      "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
      "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n",
      "GET /a%zz HTTP/1.1\r\nHost: t\r\n\r\n",
  };
  for (std::string_view bytes : cases) {
    SCOPED_TRACE(std::string(bytes));
    Client client(running_->port());
    ASSERT_TRUE(client.Send(bytes));
    ExpectRefusedAndStillServing(client, 400);
  }
}

TEST_F(LimitsTest, AmbiguousFramingIs400AndWhatFollowsIsNotServed) {
  const std::string next = RequestText("GET", "/smuggled");
  const std::string cases[] = {
      // A parser that skips an encoding it does not know reads no body, and
      // takes what follows for a request of its own.
      "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked, gzip\r\n\r\n" + next,
      "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: xchunked\r\n\r\n" + next,
      "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\nContent-Length: " +
          std::to_string(next.size()) + "\r\n\r\n" + next,
      "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n" + next,
      "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked, chunked\r\n\r\n" + next,
      "GET / HTTP/1.1\r\n\r\n" + next,
      "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" + next,
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    Client client(running_->port());
    ASSERT_TRUE(client.Send(bytes));
    ExpectRefusedAndStillServing(client, 400);
  }
  EXPECT_EQ(smuggled_, 0);
  // HTTP/1.0 has no Host requirement.
  Client old(running_->port());
  ASSERT_TRUE(old.Send("GET / HTTP/1.0\r\n\r\n"));
  auto reply = old.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "ok");
}

// The same routes behind a key check that sets a cross-origin header first,
// as the gateway's layers do: refusals of a body come after them.
class GuardedLimitsTest : public ::testing::Test {
 protected:
  GuardedLimitsTest() {
    server_.Use([](Handler next) -> Handler {
      return [next](Request& req, Response& res) {
        res.Set("Access-Control-Allow-Origin", "*");
        if (req.Header("Authorization") != "key") {
          res.status = 403;
          res.body = "unauthorized";
          return;
        }
        next(req, res);
      };
    });
    server_.Handle("POST", "/", [this](Request& req, Response& res) {
      ++served_;
      res.body = req.body;
    });
    server_.Handle("GET", "/smuggled", [this](Request&, Response&) { ++smuggled_; });
    running_.emplace(server_);
  }

  // The status and the cross-origin header of the answer to bytes sent on a
  // connection of their own, and whether the server closed it after.
  void ExpectAnswer(const std::string& bytes, int status, bool closed) {
    SCOPED_TRACE(bytes);
    Client client(running_->port());
    ASSERT_TRUE(client.Send(bytes));
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, status);
    EXPECT_EQ(reply->Header("Access-Control-Allow-Origin"), "*");
    if (closed) {
      EXPECT_EQ(reply->Header("Connection"), "close");
      EXPECT_TRUE(client.SeesClose());
    }
  }

  Server server_;
  std::atomic<int> served_ = 0;
  std::atomic<int> smuggled_ = 0;
  std::optional<Running> running_;
};

TEST_F(GuardedLimitsTest, AnnouncedBodyOver64MiBIs413AfterTheKeyCheck) {
  const std::string head = "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 67108865\r\n";
  ExpectAnswer(head + "\r\n", 403, true);
  ExpectAnswer(head + "Authorization: key\r\n\r\n", 413, true);
  EXPECT_EQ(served_, 0);
}

TEST_F(GuardedLimitsTest, TransferCodingsOtherThanChunkedAre501) {
  const std::string body = "5\r\n\x1f\x8b\x08\x00\x00\r\n0\r\n\r\n";  // the start of a gzip stream
  const std::string next = RequestText("GET", "/smuggled", "Authorization: key\r\n");
  const std::string codings[] = {
      "Transfer-Encoding: gzip, chunked\r\n",
      "Transfer-Encoding: deflate,chunked\r\n",
      "Transfer-Encoding: x-custom , chunked\r\n",
      "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
  };
  for (const std::string& coding : codings) {
    const std::string head = "POST / HTTP/1.1\r\nHost: t\r\n" + coding;
    ExpectAnswer(head + "\r\n" + body + next, 403, true);
    ExpectAnswer(head + "Authorization: key\r\n\r\n" + body + next, 501, true);
  }
  EXPECT_EQ(served_, 0);
  EXPECT_EQ(smuggled_, 0);
  // Chunked alone, in any case, is served and keeps the connection.
  ExpectAnswer("POST / HTTP/1.1\r\nHost: t\r\nAuthorization: key\r\nTransfer-Encoding: Chunked\r\n\r\n"
               "2\r\nok\r\n0\r\n\r\n",
               200, false);
  EXPECT_EQ(served_, 1);
}

// The same server with a short timeout.
class TimeoutTest : public LimitsTest {
 protected:
  TimeoutTest() : LimitsTest(ServerOptions{std::chrono::milliseconds(300)}) {}
};

TEST_F(TimeoutTest, SilentConnectionIsClosed) {
  Client silent(running_->port());
  EXPECT_TRUE(silent.SeesClose());
}

TEST_F(TimeoutTest, StalledRequestIsClosedWithoutAnswer) {
  Client stalled(running_->port());
  ASSERT_TRUE(stalled.Send("POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 10\r\n\r\nabc"));
  EXPECT_TRUE(stalled.SeesClose());  // false if any answer byte arrived first
}

TEST_F(TimeoutTest, IdleKeepAliveConnectionIsClosed) {
  Client client(running_->port());
  ASSERT_TRUE(client.Send(RequestText("GET", "/")));
  ASSERT_TRUE(client.Read());
  EXPECT_TRUE(client.SeesClose());
}

}  // namespace
}  // namespace vesk::http
