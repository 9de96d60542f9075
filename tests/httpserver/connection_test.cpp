/*
 * Checks how the server handles the requests on one connection: keep-alive and closing for
 * HTTP/1.1 and 1.0, pipelining, chunked bodies, Expect: 100-continue, bodies given as parts, and
 * 204 answers. Each test opens a Client on the port of the server the fixture starts, sends raw
 * request text and checks the replies in order.
 */
#include <gtest/gtest.h>

#include <optional>

#include "support/http_harness.h"

namespace vesk::http {
namespace {

using testing::Client;
using testing::RequestText;
using testing::Running;

// Echoes the method, path and body; /empty answers 204.
class ConnectionTest : public ::testing::Test {
 protected:
  // The tests expect /empty and /parts to be answered by their own handlers, not by the "/:any"
  // echo registered before them.
  ConnectionTest() {
    Handler echo = [](Request& req, Response& res) { res.body = req.method + " " + req.path + " " + req.body; };
    server_.Handle("GET", "/:any", echo);
    server_.Handle("POST", "/:any", echo);
    server_.Handle("GET", "/empty", [](Request&, Response& res) { res.status = 204; });
    server_.Handle("GET", "/parts", [](Request&, Response& res) {
      // The views in parts point into this string, so res.keep holds it alive after the handler
      // returns. The three views are "[", the 7 bytes {"a":1} and the remaining 9, which is 17
      // bytes in all.
      auto store = std::make_shared<const std::string>("[{\"a\":1},{\"b\":2}]");
      std::string_view all = *store;
      res.parts = {all.substr(0, 1), all.substr(1, 7), all.substr(8)};
      res.keep = store;
      // The reply is expected to carry the parts, not this body.
      res.body = "ignored";
    });
    running_.emplace(server_);
  }

  Server server_;
  // Declared after server_, so it is destroyed first. It is emplaced only once every route is
  // registered.
  std::optional<Running> running_;
};

TEST_F(ConnectionTest, KeepAliveUntilTheClientAsksToClose) {
  Client client(running_->port());
  for (std::string_view path : {"/one", "/two", "/three"}) {
    ASSERT_TRUE(client.Send(RequestText("GET", path)));
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    // The echo ends in a space because these requests have no body.
    EXPECT_EQ(reply->body, "GET " + std::string(path) + " ");
    EXPECT_EQ(reply->Header("Connection"), "");
  }
  ASSERT_TRUE(client.Send(RequestText("GET", "/last", "Connection: close\r\n")));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "GET /last ");
  EXPECT_EQ(reply->Header("Connection"), "close");
  EXPECT_TRUE(client.SeesClose());
}

TEST_F(ConnectionTest, Http10ClosesUnlessKeepAliveAsked) {
  Client kept(running_->port());
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(kept.Send("GET /k HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    auto reply = kept.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "GET /k ");
    EXPECT_EQ(reply->Header("Connection"), "keep-alive");
  }
  Client closed(running_->port());
  ASSERT_TRUE(closed.Send("GET /c HTTP/1.0\r\n\r\n"));
  auto reply = closed.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "GET /c ");
  EXPECT_TRUE(closed.SeesClose());
}

TEST_F(ConnectionTest, PipelinedRequestsAreAnsweredInOrder) {
  Client client(running_->port());
  // Content-Length 3 takes exactly "abc" as the POST body, so the third request starts right after
  // it.
  ASSERT_TRUE(client.Send(RequestText("GET", "/p1") + "POST /p2 HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n\r\nabc" +
                          RequestText("GET", "/p3")));
  for (std::string_view want : {"GET /p1 ", "POST /p2 abc", "GET /p3 "}) {
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, want);
  }
}

TEST_F(ConnectionTest, ChunkedBodyIsJoined) {
  Client client(running_->port());
  ASSERT_TRUE(client.Send(
      "POST /c HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5\r\nhello\r\n1;ext=1\r\n \r\nA\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n"));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "POST /c hello 0123456789");
}

TEST_F(ConnectionTest, ExpectContinueGetsInterimAnswerBeforeBody) {
  Client client(running_->port());
  // Only the head is sent; the body follows once the interim 100 is read.
  ASSERT_TRUE(client.Send("POST /e HTTP/1.1\r\nHost: t\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n"));
  auto interim = client.Read();
  ASSERT_TRUE(interim);
  EXPECT_EQ(interim->status, 100);
  ASSERT_TRUE(client.Send("body"));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "POST /e body");
}

TEST_F(ConnectionTest, PartsAreTheBodyWhenGiven) {
  Client client(running_->port());
  ASSERT_TRUE(client.Send(RequestText("GET", "/parts")));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "[{\"a\":1},{\"b\":2}]");
  EXPECT_EQ(reply->Header("Content-Length"), "17");
}

TEST_F(ConnectionTest, NoContentHasNeitherBodyNorLength) {
  Client client(running_->port());
  // Sent together, so a 204 that carried a body or a length would throw off the read of the second
  // reply.
  ASSERT_TRUE(client.Send(RequestText("GET", "/empty") + RequestText("GET", "/after")));
  auto empty = client.Read();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 204);
  EXPECT_TRUE(empty->Headers("Content-Length").empty());
  auto after = client.Read();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "GET /after ");
}

}  // namespace
}  // namespace vesk::http
