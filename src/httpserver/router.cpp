#include "httpserver/router.h"

#include "httpserver/answer.h"

namespace vesk::http {
namespace {

// "/a/b" -> {"a", "b"}; "/" -> {""}; "/a/" -> {"a", ""}. The leading slash is
// optional, so patterns written without it mean the same rooted path.
std::vector<std::string_view> Segments(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  std::vector<std::string_view> out;
  for (;;) {
    std::size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return out;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

struct Router::Match {
  std::string_view method;
  std::vector<std::string_view> segments;
  std::vector<std::string_view> values;  // parameter values along the current branch
  bool path_found = false;               // some route ends at this path, whatever its method
};

void Router::Add(std::string method, std::string_view pattern, Handler h) {
  Node* node = &root_;
  Route route{std::move(h), {}, {}};
  for (std::string_view seg : Segments(pattern)) {
    route.pattern.append("/").append(seg);
    if (seg.starts_with(':')) {
      route.param_names.emplace_back(seg.substr(1));
      if (!node->param) node->param = std::make_unique<Node>();
      node = node->param.get();
    } else {
      node = &node->statics[std::string(seg)];
    }
  }
  node->routes.insert_or_assign(std::move(method), std::move(route));
}

const Router::Route* Router::Find(const Node& node, Match& m, std::size_t depth) {
  if (depth == m.segments.size()) {
    if (node.routes.empty()) return nullptr;
    m.path_found = true;
    auto it = node.routes.find(m.method);
    return it == node.routes.end() ? nullptr : &it->second;
  }
  std::string_view seg = m.segments[depth];
  if (auto it = node.statics.find(seg); it != node.statics.end()) {
    if (const Route* r = Find(it->second, m, depth + 1)) return r;
  }
  if (node.param && !seg.empty()) {
    m.values.push_back(seg);
    if (const Route* r = Find(*node.param, m, depth + 1)) return r;
    m.values.pop_back();
  }
  return nullptr;
}

void Router::List(const Node& node, std::vector<RouteEntry>& out) {
  for (const auto& [method, route] : node.routes) out.push_back({method, route.pattern});
  for (const auto& [seg, child] : node.statics) List(child, out);
  if (node.param) List(*node.param, out);
}

std::vector<RouteEntry> Router::Routes() const {
  std::vector<RouteEntry> out;
  List(root_, out);
  return out;
}

void Router::Serve(Request& req, Response& res) const {
  if (!req.path.starts_with('/')) return Answer(res, 404, "Not Found");
  Match m{req.method, Segments(req.path), {}, false};
  const Route* route = Find(root_, m, 0);
  if (route == nullptr) {
    return m.path_found ? Answer(res, 405, "Method Not Allowed") : Answer(res, 404, "Not Found");
  }
  req.params.clear();
  req.route = route->pattern;
  for (std::size_t i = 0; i < route->param_names.size(); ++i) {
    req.params.emplace_back(route->param_names[i], std::string(m.values[i]));
  }
  // Handlers report failures in the response; a throw is a fault answered here
  // so the headers set by middlewares still go out.
  try {
    route->handler(req, res);
  } catch (...) {
    Answer(res, 500, "Internal Server Error");
  }
}

}  // namespace vesk::http
