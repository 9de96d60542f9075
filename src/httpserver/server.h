// A small HTTP/1.1 server: routing by method and path pattern, middleware
// around the router, one blocking thread (with a small stack) per connection
// up to a cap. Handlers see plain request and response values; the transport
// stays inside the library.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::http {

class BodySource;  // the connection's reader of a request body

struct Request {
  std::string method;  // as sent, e.g. "GET"
  std::string target;  // as sent, e.g. "/a/b?x=1"
  std::string path;    // percent-decoded path without the query, e.g. "/a/b"
  std::string query;   // raw query string without '?'
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  // Read only once every middleware has let the request through, just before
  // routing: middlewares see it empty, route handlers see it whole.
  std::string body;
  // Path parameters; filled by the router just before the route handler runs,
  // so middlewares see them empty.
  std::vector<std::pair<std::string, std::string>> params;

  // First value of the header, name compared case-insensitively; "" when absent.
  std::string_view Header(std::string_view name) const;
  // The query has a parameter of this (decoded) name, with any value or none.
  bool HasQueryParam(std::string_view name) const;
  // Value of a path parameter; "" when absent.
  std::string_view Param(std::string_view name) const;

 private:
  friend class BodySource;
  BodySource* body_source_ = nullptr;  // set by the server while it serves the request
};

struct Response {
  int status = 200;
  // Written as given, in this order, except Content-Length, which the server
  // always computes from the body. Repeated names are written as repeated lines.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Alternative body: views written one after the other without being joined,
  // kept valid by `keep` until the response is written. When `parts` is not
  // empty it is the body and `body` is ignored.
  std::vector<std::string_view> parts;
  std::shared_ptr<const void> keep;

  // Replaces every header of that name (case-insensitive) by one line.
  void Set(std::string name, std::string value);
  // Appends one more line, keeping earlier ones of the same name.
  void Add(std::string name, std::string value);
};

using Handler = std::function<void(Request&, Response&)>;
using Middleware = std::function<Handler(Handler next)>;

struct ServerOptions {
  // Longest wait for one whole request to arrive (an idle keep-alive connection
  // included) and for one response to be taken by the client.
  std::chrono::milliseconds io_timeout = std::chrono::seconds(30);
  // Connections served at once. At the cap the server stops accepting until
  // one closes; the kernel's listen backlog holds the clients that come meanwhile.
  std::size_t max_connections = 4096;
  // Bytes that request bodies may hold at once, all connections together. A
  // request whose body does not fit waits briefly, then is answered 503 with
  // "Retry-After" and may be sent again; no single body may be larger.
  std::uint64_t max_body_bytes_in_flight = 256ull * 1024 * 1024;
};

class Server {
 public:
  explicit Server(ServerOptions options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Middlewares and routes are installed before ListenAndServe. The first
  // installed middleware is the outermost; the router is innermost, so every
  // request, routed or not, passes all middlewares. They run as soon as the
  // request's header has arrived, before its body is read: a request they
  // answer themselves never has its body read (nor "100 Continue" sent), and
  // its connection is closed after the answer unless the body was empty.
  void Use(Middleware m);
  // Pattern "a/:id/b" or "/a/:id/b"; ":name" matches one non-empty segment.
  void Handle(std::string method, std::string pattern, Handler h);

  // Serves on all interfaces at this port (IPv6 dual-stack when available,
  // else IPv4) until Stop(). Returns the error text when the port cannot be
  // bound or listened on, "" after Stop(). Returns only once every connection
  // thread has ended; handlers in flight run to completion. A Server serves once.
  std::string ListenAndServe(const std::string& port);
  // Thread-safe; may come before, during or after ListenAndServe.
  void Stop();
  // The port actually bound ("0" picks a free one); 0 before listening.
  uint16_t BoundPort() const;
  // Called once on the serving thread when listening began, with the bound port.
  void OnListening(std::function<void(uint16_t)> cb);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vesk::http
