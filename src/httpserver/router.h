// Routes by method and path. Patterns are trees of segments; a ":name"
// segment takes any one non-empty segment. Static segments are tried before
// a parameter at the same position, and a failed branch backtracks, so
// "/a/b/c" and "/a/:x/d" both serve their paths.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "httpserver/server.h"

namespace vesk::http {

class Router {
 public:
  // A later route for the same method and pattern replaces the earlier one.
  void Add(std::string method, std::string_view pattern, Handler h);
  // Runs the matching route with req.params filled, or answers 404 (no route
  // for the path), 405 (routes for the path, none for the method) or 500 (the
  // handler threw). Safe to call concurrently once routes are added.
  void Serve(Request& req, Response& res) const;
  // Every route added, its pattern rooted at "/", in no particular order.
  std::vector<RouteEntry> Routes() const;

 private:
  struct Route {
    Handler handler;
    std::string pattern;  // rooted at "/", as Routes() lists it
    std::vector<std::string> param_names;  // one per ":" segment, in path order
  };
  struct Node {
    std::map<std::string, Node, std::less<>> statics;
    std::unique_ptr<Node> param;
    std::map<std::string, Route, std::less<>> routes;  // by method; empty: no path ends here
  };
  struct Match;

  static const Route* Find(const Node& node, Match& m, std::size_t depth);
  // Adds the routes at node and below.
  static void List(const Node& node, std::vector<RouteEntry>& out);

  Node root_;
};

}  // namespace vesk::http
