// Request bodies: read only for requests the middlewares let through, grown
// with the bytes that arrive, within one budget shared by all connections.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "httpserver/body_budget.h"
#include "support/http_harness.h"

namespace vesk::http {
namespace {

using testing::Client;
using testing::RequestText;
using testing::Running;

constexpr std::chrono::milliseconds kNoWait{0};

// Lets a request through only with "Authorization: key", as the admin-key
// check does; records the body size it saw.
Middleware KeyCheck(std::atomic<long>& body_seen) {
  return [&body_seen](Handler next) -> Handler {
    return [&body_seen, next](Request& req, Response& res) {
      body_seen = static_cast<long>(req.body.size());
      if (req.Header("Authorization") == "key") return next(req, res);
      res.status = 403;
      res.body = "unauthorized";
    };
  };
}

// Keeps every request to /hold inside its handler, body and all, until released.
class Hold {
 public:
  void Enter() {
    std::unique_lock lock(mu_);
    ++inside_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  void AwaitInside(int n) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return inside_ >= n; });
  }
  void Release() {
    std::lock_guard lock(mu_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int inside_ = 0;
  bool released_ = false;
};

class BodyTest : public ::testing::Test {
 protected:
  explicit BodyTest(ServerOptions options = {}) : server_(options) {
    server_.Use(KeyCheck(body_seen_));
    server_.Handle("POST", "/echo", [this](Request& req, Response& res) {
      ++routed_;
      res.body = req.body;
    });
    server_.Handle("POST", "/hold", [this](Request& req, Response& res) {
      hold_.Enter();
      res.body = req.body;
    });
    server_.Handle("GET", "/", [](Request&, Response& res) { res.body = "ok"; });
    running_.emplace(server_);
  }
  ~BodyTest() override { hold_.Release(); }

  static std::string Post(std::string_view path, std::string_view extra, std::string_view body = "") {
    return RequestText("POST", path, std::string(extra) + "Content-Length: " + std::to_string(body.size()) + "\r\n") +
           std::string(body);
  }

  Server server_;
  std::atomic<long> body_seen_ = -1;
  std::atomic<int> routed_ = 0;
  Hold hold_;
  std::optional<Running> running_;
};

TEST_F(BodyTest, MiddlewaresSeeTheHeaderRoutesSeeTheBody) {
  Client client(running_->port());
  ASSERT_TRUE(client.Send(Post("/echo", "Authorization: key\r\n", "hello")));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "hello");
  EXPECT_EQ(body_seen_, 0);
}

TEST_F(BodyTest, ARefusedRequestNeverHasItsBodyRead) {
  // None of these sends its body: a server that waited for it would not answer.
  const std::string_view heads[] = {
      "Expect: 100-continue\r\nContent-Length: 10\r\n",  // refused instead of "100 Continue"
      "Content-Length: 1048576\r\n",
      "Transfer-Encoding: chunked\r\n",
  };
  for (std::string_view head : heads) {
    SCOPED_TRACE(std::string(head));
    Client client(running_->port());
    ASSERT_TRUE(client.Send(RequestText("POST", "/echo", head)));
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(reply->body, "unauthorized");
    // The unread body cannot be told from a next request.
    EXPECT_EQ(reply->Header("Connection"), "close");
    EXPECT_TRUE(client.SeesClose());
  }
  EXPECT_EQ(routed_, 0);
}

TEST_F(BodyTest, ARefusedRequestWithoutBodyKeepsItsConnection) {
  Client client(running_->port());
  ASSERT_TRUE(client.Send(Post("/echo", "") + Post("/echo", "Authorization: key\r\n", "next")));
  auto refused = client.Read();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(refused->Header("Connection"), "");
  auto served = client.Read();
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body, "next");
}

// The same server with a budget of 1000 bytes for all bodies together.
class BudgetTest : public BodyTest {
 protected:
  BudgetTest() : BodyTest(ServerOptions{.max_body_bytes_in_flight = 1000}) {}
};

TEST_F(BudgetTest, ABodyWithoutRoomIsAnswered503AndCanBeSentAgain) {
  const std::string held(600, 'h');
  Client holder(running_->port());
  ASSERT_TRUE(holder.Send(Post("/hold", "Authorization: key\r\n", held)));
  hold_.AwaitInside(1);

  // 600 bytes are held; what would pass 1000 waits briefly and is refused.
  const std::string body(600, 'b');
  const std::string too_much[] = {
      // Answered without "100 Continue": the client sends nothing in vain.
      RequestText("POST", "/echo", "Authorization: key\r\nExpect: 100-continue\r\nContent-Length: 600\r\n"),
      Post("/echo", "Authorization: key\r\n", body),
      RequestText("POST", "/echo", "Authorization: key\r\nTransfer-Encoding: chunked\r\n") + "258\r\n" + body +
          "\r\n0\r\n\r\n",
  };
  std::vector<std::unique_ptr<Client>> refused;
  for (const std::string& bytes : too_much) {
    refused.push_back(std::make_unique<Client>(running_->port()));
    ASSERT_TRUE(refused.back()->Send(bytes));
  }
  for (auto& client : refused) {
    auto reply = client->Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(reply->Header("Retry-After"), "1");
    EXPECT_EQ(reply->Header("Connection"), "close");
    EXPECT_TRUE(client->SeesClose());
  }
  // What fits is served meanwhile.
  Client fits(running_->port());
  ASSERT_TRUE(fits.Send(Post("/echo", "Authorization: key\r\n", std::string(400, 'f'))));
  auto fitted = fits.Read();
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->body, std::string(400, 'f'));
  EXPECT_EQ(routed_, 1);

  hold_.Release();
  auto held_reply = holder.Read();
  ASSERT_TRUE(held_reply);
  EXPECT_EQ(held_reply->body, held);
  Client again(running_->port());
  ASSERT_TRUE(again.Send(Post("/echo", "Authorization: key\r\n", body)));
  auto reply = again.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, body);
}

TEST_F(BudgetTest, ABodyLargerThanTheWholeBudgetIs413) {
  Client client(running_->port());
  ASSERT_TRUE(client.Send(Post("/echo", "Authorization: key\r\n", std::string(1001, 'x'))));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 413);
  EXPECT_EQ(routed_, 0);
}

TEST(AppendWithinTest, CapacityFollowsTheBytesThatArrivedNotTheCeiling) {
  // Filled up to 2 MiB: the first is never reached, the others are.
  const std::uint64_t ceilings[] = {64ull << 20, 1'000'001, 100};
  const std::string piece(4093, 'p');
  for (std::uint64_t ceiling : ceilings) {
    SCOPED_TRACE(ceiling);
    BodyBudget budget(ceiling, kNoWait);
    BodyAllowance allowance(budget);
    std::string body;
    std::uint64_t sent = 0;
    while (sent < std::min<std::uint64_t>(ceiling, 2 << 20)) {
      std::string_view bytes = std::string_view(piece).substr(0, std::min<std::uint64_t>(piece.size(), ceiling - sent));
      ASSERT_TRUE(AppendWithin(body, bytes, ceiling, allowance));
      sent += bytes.size();
      ASSERT_EQ(body.size(), sent);
      // Twice what arrived at most, past a first block of under 32 KiB.
      ASSERT_LE(body.capacity(), std::min<std::uint64_t>(ceiling, std::max<std::uint64_t>(32 * 1024, 2 * sent)));
    }
    EXPECT_EQ(body, std::string(sent, 'p'));
    if (sent == ceiling) {
      EXPECT_FALSE(AppendWithin(body, "p", ceiling, allowance));
    }
  }
}

TEST(AppendWithinTest, TheAllowanceCoversTheCapacityAndGoesBackWhole) {
  constexpr std::uint64_t kBudget = 64 * 1024;
  BodyBudget budget(kBudget, kNoWait);
  {
    BodyAllowance growing(budget);
    std::string body;
    ASSERT_TRUE(AppendWithin(body, std::string(20000, 'a'), kBudget, growing));
    {
      BodyAllowance other(budget);
      EXPECT_TRUE(other.Ensure(kBudget - body.capacity()));
      EXPECT_FALSE(other.Ensure(kBudget - body.capacity() + 1));
      // No room to grow: the body stays as it was.
      EXPECT_FALSE(AppendWithin(body, std::string(20000, 'b'), kBudget, growing));
      EXPECT_EQ(body, std::string(20000, 'a'));
    }
    EXPECT_TRUE(AppendWithin(body, std::string(20000, 'b'), kBudget, growing));
    EXPECT_EQ(body.size(), 40000u);
  }
  BodyAllowance fresh(budget);
  EXPECT_TRUE(fresh.Ensure(kBudget));
}

}  // namespace
}  // namespace vesk::http
