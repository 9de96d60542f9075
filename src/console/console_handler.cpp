#include "console/console_handler.h"

#include <array>
#include <utility>

#include "console/files.h"
#include "httpserver/answer.h"

namespace vesk::console {
namespace {

constexpr std::string_view kRoot = "/console";
constexpr std::string_view kIndex = "index.html";

// Same origin only, no inline script or style, no framing.
constexpr std::string_view kPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kTypes = {{
    {".html", "text/html; charset=UTF-8"},
    {".css", "text/css; charset=UTF-8"},
    {".js", "text/javascript; charset=UTF-8"},
    {".json", "application/json; charset=UTF-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
}};

std::string_view ContentType(std::string_view name) {
  for (const auto& [ext, type] : kTypes) {
    if (name.ends_with(ext)) return type;
  }
  return "application/octet-stream";
}

// The file with its validator; a request that already holds this version
// gets 304 without the bytes.
void Serve(const File& f, const http::Request& req, http::Response& res) {
  std::string etag = "\"" + std::string(f.sha256.substr(0, 32)) + "\"";
  res.Set("Content-Security-Policy", std::string(kPolicy));
  res.Set("X-Content-Type-Options", "nosniff");
  res.Set("Referrer-Policy", "no-referrer");
  res.Set("Cache-Control", "no-cache");
  if (req.Header("If-None-Match") == etag) {
    res.status = 304;
    res.Set("ETag", std::move(etag));
    return;
  }
  res.Set("ETag", std::move(etag));
  res.Set("Content-Type", std::string(ContentType(f.name)));
  res.parts = {f.bytes};  // static bytes: nothing to keep alive
}

void Route(http::Server& server, std::string pattern, const http::Handler& h) {
  server.Handle("GET", pattern, h);
  server.Handle("HEAD", std::move(pattern), h);
}

}  // namespace

void NewConsoleHandler(http::Server& server) {
  const std::string root(kRoot);
  // The service's own address and the console's bare name both lead to the
  // page, so a browser pointed at either finds it.
  const http::Handler to_page = [](http::Request&, http::Response& res) {
    res.status = 301;
    res.Set("Location", std::string(kRoot) + "/");
  };
  Route(server, "/", to_page);
  Route(server, root, to_page);
  Route(server, root + "/", [](http::Request& req, http::Response& res) { Serve(*Find(kIndex), req, res); });
  Route(server, root + "/:file", [](http::Request& req, http::Response& res) {
    const File* f = Find(req.Param("file"));
    if (f == nullptr) return http::Answer(res, 404, "Not Found");
    Serve(*f, req, res);
  });
}

std::set<std::string, std::less<>> PublicPaths() {
  std::set<std::string, std::less<>> paths = {"/", std::string(kRoot), std::string(kRoot) + "/"};
  for (const File& f : Files()) paths.insert(std::string(kRoot) + "/" + std::string(f.name));
  return paths;
}

}  // namespace vesk::console
