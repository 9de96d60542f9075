// The console as the browser meets it: served through the cross-origin and
// admin-key layers the service installs, without the key.
#include <gtest/gtest.h>


#include "console/console_handler.h"
#include "console/files.h"
#include "middleware/auth.h"
#include "middleware/cors.h"
#include "support/http_harness.h"
#include "support/pattern.h"

namespace vesk::console {
namespace {

using http::testing::Exchange;
using http::testing::Reply;
using http::testing::Running;

const std::string kKey = "console-key";

struct Served {
  http::Server server;
  Served() {
    server.Use(middleware::CORS());
    middleware::GoMiddleware auth{[]() -> const std::string& { return kKey; }, PublicPaths()};
    server.Use([auth](http::Handler next) { return auth.AUTH(std::move(next)); });
    NewConsoleHandler(server);
    server.Handle("GET", "/enums", [](http::Request&, http::Response& res) { res.body = "{}"; });
  }
};

const File& Named(std::string_view name) {
  if (const File* f = Find(name)) return *f;
  throw std::runtime_error("no console file " + std::string(name));
}

TEST(Console, EveryFileIsServedWithoutTheKeyWithItsTypeAndAStrictPolicy) {
  Served s;
  Running running(s.server);
  ASSERT_FALSE(Files().empty());
  for (const File& f : Files()) {
    SCOPED_TRACE(std::string(f.name));
    Reply r = Exchange(running.port(), "GET", "/console/" + std::string(f.name));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, f.bytes);
    EXPECT_NE(r.Header("Content-Type"), "application/octet-stream");
    EXPECT_NE(r.Header("Content-Type"), "");
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
    const std::string policy = r.Header("Content-Security-Policy");
    EXPECT_EQ(policy.rfind("default-src 'self';", 0), 0u) << policy;
    EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
    // The same version again costs no bytes.
    Reply again = Exchange(running.port(), "GET", "/console/" + std::string(f.name), "",
                           "If-None-Match: " + r.Header("ETag") + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    Reply head = Exchange(running.port(), "HEAD", "/console/" + std::string(f.name));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("Content-Length"), std::to_string(f.bytes.size()));
  }
  Reply index = Exchange(running.port(), "GET", "/console/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.body, Named("index.html").bytes);
  EXPECT_EQ(index.Header("Content-Type"), "text/html; charset=UTF-8");
  // The service's address and the console's bare name lead to the page.
  for (const char* method : {"GET", "HEAD"}) {
    for (const char* target : {"/", "/console"}) {
      Reply bare = Exchange(running.port(), method, target);
      EXPECT_EQ(bare.status, 301) << method << " " << target;
      EXPECT_EQ(bare.Header("Location"), "/console/") << method << " " << target;
    }
  }
}

TEST(Console, OnlyReadingTheFilesIsExempt) {
  Served s;
  Running running(s.server);
  struct Case {
    std::string method, target, key;
    int status;
  } cases[] = {
      {"GET", "/console/nothing.js", "", 403},       // unknown files look like any unknown path
      {"GET", "/console/nothing.js", kKey, 404},
      {"POST", "/console/console.js", "", 403},
      {"GET", "/console/index.html/", "", 403},
      {"GET", "/enums", "", 403},                    // data still needs the key
      {"GET", "/enums", kKey, 200},
      {"GET", "/console/console.js?v=1", "", 200},   // the query is not part of the path
      {"POST", "/", "", 403},
      {"GET", "/?x", "", 301},
      {"GET", "//", "", 403},
  };
  for (const Case& c : cases) {
    std::string extra = c.key.empty() ? "" : "Authorization: " + c.key + "\r\n";
    EXPECT_EQ(Exchange(running.port(), c.method, c.target, "", extra).status, c.status) << c.method << " " << c.target;
  }
}

// What the page loads is all here, loads nothing from elsewhere, runs no
// inline code, puts no server data in as markup, and stays small.
TEST(Console, ThePageIsSelfContainedAndSmall) {
  const std::string index(Named("index.html").bytes);
  std::size_t first_load = index.size();
  for (const std::string& target : test::FindAll(index, R"re((?:src|href)="([^"#]+)")re", 1)) {
    SCOPED_TRACE(target);
    ASSERT_EQ(target.find(':'), std::string::npos);  // no scheme: same origin
    ASSERT_EQ(target.find('/'), std::string::npos);  // a file beside the page
    if (target != "openapi.json") first_load += Named(target).bytes.size();
  }
  EXPECT_EQ(index.find("<script>"), std::string::npos);
  EXPECT_EQ(index.find("<style"), std::string::npos);
  EXPECT_EQ(index.find("style="), std::string::npos);
  EXPECT_FALSE(test::Search(index, R"(\son[a-z]+=)"));  // no inline event handlers
  const std::string script(Named("console.js").bytes);
  for (const char* markup : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval("}) {
    EXPECT_EQ(script.find(markup), std::string::npos) << markup;
  }
  EXPECT_LT(first_load, 200u * 1024);
}

}  // namespace
}  // namespace vesk::console
