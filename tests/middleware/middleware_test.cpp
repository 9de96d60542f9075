/*
 * Tests the CORS and AUTH middleware, with CORS wrapped around AUTH around a route. Chain builds
 * that handler once; Run sends a single request through it and records whether the route was
 * reached. The tests check preflight answers, which requests need the admin key and which are
 * exempt, the headers every answer carries, and ConstantTimeEquals on its own.
 */
#include <gtest/gtest.h>

#include "middleware/auth.h"
#include "middleware/cors.h"

namespace vesk::middleware {
namespace {

const std::string kKey = "s3cret";

// CORS outermost, then AUTH, then a route handler that marks its visit.
struct Chain {
  bool reached = false;
  http::Handler handler;
  Chain() {
    // The key getter returns a reference to a namespace-level string, so the reference stays valid
    // for as long as the handler lives. The second argument lists the public paths.
    GoMiddleware auth{[]() -> const std::string& { return kKey; }, {"/console/", "/console/app.js"}};
    // The route captures this, so a Chain must not be copied or moved once built; the copy's
    // handler would set the original's flag.
    http::Handler route = [this](http::Request&, http::Response& res) {
      reached = true;
      res.body = "route";
    };
    // Because CORS is outside AUTH, a preflight is answered before any key check, and AUTH's 403
    // answers still get CORS headers.
    handler = CORS()(auth.AUTH(route));
  }
  http::Response Run(std::string method, std::string path, std::optional<std::string> authorization) {
    http::Request req;
    req.method = std::move(method);
    req.path = std::move(path);
    if (authorization) req.headers.emplace_back("Authorization", *authorization);
    http::Response res;
    // Cleared on each run so that a single Chain can report per request.
    reached = false;
    handler(req, res);
    return res;
  }
};

// Returns every value of a header in order, so repeated headers such as Vary are compared as
// separate entries.
std::vector<std::string> Values(const http::Response& res, std::string_view name) {
  std::vector<std::string> v;
  for (const auto& [k, val] : res.headers) {
    if (k == name) v.push_back(val);
  }
  return v;
}

TEST(CORS, PreflightIsAnsweredWithoutKey) {
  Chain c;
  http::Response res = c.Run("OPTIONS", "/anything", std::nullopt);
  EXPECT_FALSE(c.reached);
  EXPECT_EQ(res.status, 204);
  EXPECT_TRUE(res.body.empty());
  // A preflight gets three Vary entries but no credentials or max-age header.
  EXPECT_EQ(Values(res, "Vary"),
            (std::vector<std::string>{"Origin", "Access-Control-Request-Method", "Access-Control-Request-Headers"}));
  EXPECT_EQ(Values(res, "Access-Control-Allow-Origin"), std::vector<std::string>{"*"});
  EXPECT_EQ(Values(res, "Access-Control-Allow-Methods"),
            std::vector<std::string>{"GET,PUT,POST,DELETE,OPTIONS,PATCH"});
  EXPECT_EQ(Values(res, "Access-Control-Allow-Headers"),
            std::vector<std::string>{"Accept,Content-Type,Content-Length,Accept-Encoding,X-CSRF-Token,Authorization"});
  EXPECT_TRUE(Values(res, "Access-Control-Allow-Credentials").empty());
  EXPECT_TRUE(Values(res, "Access-Control-Max-Age").empty());
}

TEST(AUTH, KeyChecks) {
  struct Case {
    std::string method;
    std::string path;
    std::optional<std::string> authorization;
    bool passes;
  } cases[] = {
      {"GET", "/enums", kKey, true},
      {"GET", "/enums", std::nullopt, false},
      {"GET", "/enums", "Bearer " + kKey, false},
      {"GET", "/enums", kKey + " ", false},
      {"GET", "/enums", "S3CRET", false},
      {"GET", "/enums", "s3cre", false},
      {"GET", "/enums", "", false},
      {"GET", "/ws", std::nullopt, true},
      {"POST", "/ws", std::nullopt, true},
      {"GET", "/ws/", std::nullopt, false},
      {"GET", "/WS", std::nullopt, false},
      {"GET", "/no/such/route", std::nullopt, false},
      // The public paths are exempt for reading only, and only exactly.
      {"GET", "/console/", std::nullopt, true},
      {"HEAD", "/console/app.js", std::nullopt, true},
      {"GET", "/console/app.js", "wrong", true},
      {"POST", "/console/app.js", std::nullopt, false},
      {"DELETE", "/console/", std::nullopt, false},
      {"GET", "/console", std::nullopt, false},
      {"GET", "/console/other.js", std::nullopt, false},
      {"GET", "/console/app.js/", std::nullopt, false},
      {"GET", "/CONSOLE/app.js", std::nullopt, false},
      {"POST", "/console/app.js", kKey, true},
  };
  for (const Case& c : cases) {
    // A fresh Chain for each case keeps one case's state out of the next.
    Chain chain;
    http::Response res = chain.Run(c.method, c.path, c.authorization);
    EXPECT_EQ(chain.reached, c.passes) << c.method << " " << c.path << " " << c.authorization.value_or("<none>");
    // Every answer of a non-preflight request stays readable cross-origin.
    EXPECT_EQ(Values(res, "Access-Control-Allow-Origin"), std::vector<std::string>{"*"});
    // A non-preflight answer varies only by Origin, whether AUTH passed it or refused it.
    EXPECT_EQ(Values(res, "Vary"), std::vector<std::string>{"Origin"});
    if (!c.passes) {
      EXPECT_EQ(res.status, 403);
      EXPECT_EQ(res.body, "unauthorized: wrong admin key");
      EXPECT_EQ(Values(res, "Content-Type"), std::vector<std::string>{"text/plain; charset=UTF-8"});
    }
  }
}

TEST(AUTH, ConstantTimeEqualsIsPlainEquality) {
  EXPECT_TRUE(ConstantTimeEquals("", ""));
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
  EXPECT_FALSE(ConstantTimeEquals("ab", "abc"));
  // An embedded NUL counts as a character, so "a\0" (length 2) differs from "a".
  EXPECT_FALSE(ConstantTimeEquals(std::string("a\0", 2), "a"));
}

}  // namespace
}  // namespace vesk::middleware
