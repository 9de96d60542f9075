#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "support/http_harness.h"

namespace vesk::http {
namespace {

using testing::Client;
using testing::RequestText;
using testing::Running;

// Answers its name followed by the path parameters it received.
Handler Echo(std::string name) {
  return [name](Request& req, Response& res) {
    res.body = name;
    for (const auto& [k, v] : req.params) res.body += " " + k + "=" + v;
  };
}

constexpr std::string_view kJson = "application/json; charset=UTF-8";

class RoutingTest : public ::testing::Test {
 protected:
  RoutingTest() {
    server_.Handle("GET", "/a/b/c", Echo("abc"));
    server_.Handle("GET", "/a/:x/d", Echo("axd"));
    server_.Handle("GET", "users/:id", Echo("user"));
    server_.Handle("GET", "/users/me", Echo("me"));
    server_.Handle("GET", "/users/:id/items/:item", Echo("item"));
    server_.Handle("POST", "/users/:name", Echo("post-user"));
    server_.Handle("GET", "/x", Echo("x"));
    server_.Handle("GET", "/x/", Echo("x-slash"));
    server_.Handle("GET", "/", Echo("root"));
    server_.Handle("HEAD", "/h", Echo("hello"));
    server_.Handle("GET", "/boom", [](Request&, Response& res) {
      res.Set("X-Partial", "1");
      throw std::runtime_error("handler fault");
    });
    running_.emplace(server_);
  }

  Server server_;
  std::optional<Running> running_;
};

TEST_F(RoutingTest, MatchesByMethodAndPathWithParameters) {
  struct Case {
    std::string_view method, target;
    int status;
    std::string_view body;  // for 200 only
  };
  const Case cases[] = {
      {"GET", "/a/b/c", 200, "abc"},
      {"GET", "/a/b/d", 200, "axd x=b"},  // static "b" leads nowhere: backtrack to ":x"
      {"GET", "/a/z/d", 200, "axd x=z"},
      {"GET", "/a/b", 404, ""},
      {"GET", "/users/42", 200, "user id=42"},  // registered without a leading slash
      {"GET", "/users/me", 200, "me"},          // static wins over the parameter
      {"GET", "/users/me/items/7", 200, "item id=me item=7"},
      {"GET", "/users/a%20b", 200, "user id=a b"},  // parameters are decoded
      {"GET", "/users/42?q=1", 200, "user id=42"},
      {"GET", "/users/", 404, ""},  // a parameter needs a non-empty segment
      {"GET", "/users//items/1", 404, ""},
      {"GET", "/x", 200, "x"},
      {"GET", "/x/", 200, "x-slash"},  // trailing slash is another path
      {"GET", "/X", 404, ""},          // case-sensitive
      {"GET", "/", 200, "root"},
      {"POST", "/users/bob", 200, "post-user name=bob"},  // each route names its own parameters
      {"DELETE", "/users/bob", 405, ""},
      {"POST", "/a/b/c", 405, ""},
      {"GET", "/nope", 404, ""},
      {"GET", "users/42", 404, ""},  // a target without its leading slash is no path
  };
  Client client(running_->port());  // one keep-alive connection for all
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::string(c.target));
    ASSERT_TRUE(client.Send(RequestText(c.method, c.target)));
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(reply->body, c.body);
    }
  }
}

TEST_F(RoutingTest, FrameworkAnswersAreJsonMessages) {
  struct Case {
    std::string_view method, target;
    int status;
    std::string_view body;
  };
  const Case cases[] = {
      {"GET", "/nope", 404, "{\"message\":\"Not Found\"}\n"},
      {"PUT", "/x", 405, "{\"message\":\"Method Not Allowed\"}\n"},
      {"GET", "/boom", 500, "{\"message\":\"Internal Server Error\"}\n"},
  };
  Client client(running_->port());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target));
    ASSERT_TRUE(client.Send(RequestText(c.method, c.target)));
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->body, c.body);
    EXPECT_EQ(reply->Header("Content-Type"), kJson);
    EXPECT_EQ(reply->Header("Content-Length"), std::to_string(c.body.size()));
  }
}

TEST_F(RoutingTest, HeadCarriesStatusAndHeadersButNoBody) {
  Client client(running_->port());
  // HEAD does not match the GET route of /x; then a HEAD route of its own.
  ASSERT_TRUE(client.Send(RequestText("HEAD", "/x") + RequestText("HEAD", "/h") + RequestText("GET", "/x")));
  auto not_allowed = client.Read(true);
  ASSERT_TRUE(not_allowed);
  EXPECT_EQ(not_allowed->status, 405);
  EXPECT_EQ(not_allowed->Header("Content-Type"), kJson);
  EXPECT_EQ(not_allowed->Header("Content-Length"), "33");  // the would-be length
  auto head = client.Read(true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->Header("Content-Length"), "5");
  // Had any body bytes been sent, this would parse them as the next status line.
  auto next = client.Read();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_EQ(next->body, "x");
}

}  // namespace
}  // namespace vesk::http
