/*
 * Checks the request and response message types: header lookup by name without regard to case,
 * whether a query parameter is present, path parameters by exact name, and how Set and Add edit
 * the response header list. The last test sends one raw POST through a running Server. Its handler
 * copies the Request it received while holding a mutex, so after the reply arrives the test thread
 * can compare each field with what was sent.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "support/http_harness.h"

namespace vesk::http {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(RequestTest, HeaderIsFirstValueByCaseInsensitiveName) {
  Request req;
  // Two lines share a name that differs only in case, so Header must return the first of them, not
  // the last one or a joined value.
  req.headers = {{"Accept", "a"}, {"X-Key", "first"}, {"x-key", "second"}};
  EXPECT_EQ(req.Header("x-KEY"), "first");
  EXPECT_EQ(req.Header("accept"), "a");
  // A name that is absent yields an empty string rather than failing, so absence and an empty
  // value look the same here.
  EXPECT_EQ(req.Header("Missing"), "");
}

TEST(RequestTest, HasQueryParamWithAnyValueOrNone) {
  struct Case {
    std::string_view query;
    bool has;
  };
  // The name counts as present when it stands alone, has an empty value or is percent-encoded. It
  // does not count when it is only a prefix of a longer name, only a value, or the query is empty.
  const Case cases[] = {
      {"pretty", true},       {"pretty=1", true},  {"a=1&pretty", true}, {"a=1&&pretty=", true},
      {"pre%74ty", true},     {"prettyx=1", false}, {"x=pretty", false},  {"", false},
      {"pretty%zz=1", false},  // a malformed name is no name
  };
  for (const Case& c : cases) {
    Request req;
    req.query = c.query;
    EXPECT_EQ(req.HasQueryParam("pretty"), c.has) << c.query;
  }
}

TEST(RequestTest, ParamByExactName) {
  Request req;
  req.params = {{"id", "7"}, {"guid", "g"}};
  EXPECT_EQ(req.Param("guid"), "g");
  // Unlike headers, path parameter names match only with the same case.
  EXPECT_EQ(req.Param("ID"), "");
}

TEST(ResponseTest, SetReplacesEveryLineOfTheNameAddAppends) {
  Response res;
  res.Add("Vary", "Origin");
  res.Add("X-A", "1");
  res.Add("vary", "Accept");
  // Add keeps insertion order and never merges lines, even when their names differ only in case.
  EXPECT_EQ(res.headers, (Pairs{{"Vary", "Origin"}, {"X-A", "1"}, {"vary", "Accept"}}));
  // Set drops every later line with this name in any case, and it keeps the first line's spelling
  // and position while replacing its value.
  res.Set("VARY", "*");
  EXPECT_EQ(res.headers, (Pairs{{"Vary", "*"}, {"X-A", "1"}}));
  // When no line has the name, Set appends a new one at the end.
  res.Set("Content-Type", "text/plain");
  EXPECT_EQ(res.headers, (Pairs{{"Vary", "*"}, {"X-A", "1"}, {"Content-Type", "text/plain"}}));
}

TEST(RequestTest, ServerFillsEveryFieldAsSent) {
  std::mutex mu;
  Request seen;
  Server server;
  // The pattern holds a literal space, so it is matched against the decoded path, not the raw
  // target.
  server.Handle("POST", "/a b/:name", [&](Request& req, Response&) {
    std::lock_guard lock(mu);
    // The handler runs on a server thread, so the copy is made under mu and read under mu below.
    seen = req;
  });
  testing::Running running(server);
  testing::Client client(running.port());
  ASSERT_TRUE(client.Send(
      "POST /a%20b/x%41y?pretty&q=a%20b HTTP/1.1\r\nHost: h\r\nX-Multi: 1\r\nx-multi: 2\r\n"
      "Content-Length: 5\r\n\r\nhello"));
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200);
  std::lock_guard lock(mu);
  EXPECT_EQ(seen.method, "POST");
  // target and query stay raw, while path and the parameter are percent-decoded: /a%20b/x%41y
  // becomes /a b/xAy.
  EXPECT_EQ(seen.target, "/a%20b/x%41y?pretty&q=a%20b");
  EXPECT_EQ(seen.path, "/a b/xAy");
  EXPECT_EQ(seen.query, "pretty&q=a%20b");
  // Both X-Multi lines are kept in the order sent and with their own spelling.
  EXPECT_EQ(seen.headers,
            (Pairs{{"Host", "h"}, {"X-Multi", "1"}, {"x-multi", "2"}, {"Content-Length", "5"}}));
  EXPECT_EQ(seen.body, "hello");
  EXPECT_EQ(seen.params, (Pairs{{"name", "xAy"}}));
  EXPECT_TRUE(seen.HasQueryParam("pretty"));
}

}  // namespace
}  // namespace vesk::http
