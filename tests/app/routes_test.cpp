// The interface description served with the console against the routes the
// service registers: every route is described, every description is served.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "app/routes.h"
#include "console/files.h"
#include "support/pattern.h"

namespace vesk::app {
namespace {

// Returns the bytes of the console's "openapi.json", or an empty view when no such file is found;
// an empty view then fails in boost::json::parse and ends the test.
std::string_view Description() {
  const console::File* f = console::Find("openapi.json");
  return f != nullptr ? f->bytes : std::string_view();
}

// A path parameter of the description, "{guid}"; its name is the first group.
constexpr std::string_view kPathParameter = R"(\{([^}/]+)\})";

// "/unit/{guid}" -> "/unit/:guid"
std::string Pattern(const std::string& path) { return test::ReplaceAll(path, kPathParameter, ":$1"); }

// Uppercases byte by byte, through unsigned char so that bytes above 127 are safe to pass to
// std::toupper; the description keys methods as "get", while the server lists "GET".
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Builds two sets of (method, pattern) pairs, one from the registered routes and one from the
// description with each "{name}" turned into ":name", and checks each set against the other so
// that a gap on either side is reported by name.
TEST(Routes, TheDescriptionNamesEveryServedRouteAndNoOther) {
  http::Server server;
  RegisterRoutes(server, {});
  const std::vector<http::RouteEntry> listed = server.Routes();
  const std::set<http::RouteEntry> served(listed.begin(), listed.end());

  const boost::json::value doc = boost::json::parse(Description());
  ASSERT_EQ(doc.at("openapi").as_string(), "3.1.0");
  std::set<http::RouteEntry> described;
  for (const auto& [path, item] : doc.at("paths").as_object()) {
    const std::string pattern = Pattern(std::string(path));
    for (const auto& [method, operation] : item.as_object()) {
      described.insert({Upper(std::string(method)), pattern});
      EXPECT_TRUE(operation.as_object().contains("responses")) << method << " " << path;
    }
  }
  // Both loops pass for any two equal sets, so the size bound below also requires more than 60
  // served routes.
  for (const http::RouteEntry& r : served) {
    EXPECT_TRUE(described.contains(r)) << "served, not described: " << r.method << " " << r.pattern;
  }
  for (const http::RouteEntry& r : described) {
    EXPECT_TRUE(served.contains(r)) << "described, not served: " << r.method << " " << r.pattern;
  }
  EXPECT_GT(served.size(), 60u);
}

// Every "$ref" anywhere under a path item must point into "components", and each operation's
// declared path parameters must be exactly the names in braces in its path.
TEST(Routes, EveryPathParameterIsDeclaredAndEveryReferenceResolves) {
  const boost::json::value doc = boost::json::parse(Description());
  const boost::json::object& components = doc.at("components").as_object();
  // Held in a std::function so that the lambda can call itself on nested objects and arrays;
  // `where` is the path, used only in failure messages.
  std::function<void(const boost::json::value&, const std::string&)> refs = [&](const boost::json::value& v,
                                                                                 const std::string& where) {
    if (v.is_object()) {
      for (const auto& [k, child] : v.as_object()) {
        if (k == "$ref") {
          // "#/components/<kind>/<name>"
          std::string target(child.as_string());
          ASSERT_EQ(target.rfind("#/components/", 0), 0u) << where;
          // 13 is the length of "#/components/"; for "#/components/parameters/guid", rest is
          // "parameters/guid", the kind is "parameters" and the name is "guid".
          std::string rest = target.substr(13);
          std::size_t slash = rest.find('/');
          ASSERT_NE(slash, std::string::npos) << target;
          EXPECT_TRUE(components.contains(rest.substr(0, slash)) &&
                      components.at(rest.substr(0, slash)).as_object().contains(rest.substr(slash + 1)))
              << "unresolved " << target << " in " << where;
        } else {
          refs(child, where);
        }
      }
    } else if (v.is_array()) {
      for (const auto& child : v.as_array()) refs(child, where);
    }
  };
  for (const auto& [path, item] : doc.at("paths").as_object()) {
    const std::string p(path);
    refs(item, p);
    for (const auto& [method, operation] : item.as_object()) {
      std::set<std::string> declared;
      // Each parameter entry must be a "$ref"; at() throws if it is not, and the text after the
      // last slash is looked up in components.parameters to read the declared name.
      if (const boost::json::value* ps = operation.as_object().if_contains("parameters")) {
        for (const auto& ref : ps->as_array()) {
          std::string name(ref.at("$ref").as_string());
          const boost::json::value* def =
              components.at("parameters").as_object().if_contains(name.substr(name.rfind('/') + 1));
          ASSERT_NE(def, nullptr) << name;
          declared.insert(std::string(def->at("name").as_string()));
        }
      }
      // Compares sets in both directions, so a declared parameter missing from the path fails as
      // well, and a name repeated in the path counts only once.
      const std::vector<std::string> names = test::FindAll(p, kPathParameter, 1);
      const std::set<std::string> in_path(names.begin(), names.end());
      EXPECT_EQ(declared, in_path) << method << " " << p;
    }
  }
}

}  // namespace
}  // namespace vesk::app
