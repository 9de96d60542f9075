// A small HTTP/1.1 server: routing by method and path pattern, middleware
// around the router, one blocking thread (with a small stack) per connection
// up to a cap, and WebSocket routes that stream messages to their clients.
// Handlers see plain request and response values; the transport stays inside
// the library.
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

class ConnectionSide;  // the connection's part in a request: its body, its upgrade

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
  // The pattern of the route that serves the request, as Routes() lists it
  // (or the WebSocket path it is upgraded on); set with params, empty when no
  // route serves it. Valid while the server lives.
  std::string_view route;

  // First value of the header, name compared case-insensitively; "" when absent.
  std::string_view Header(std::string_view name) const;
  // The query has a parameter of this (decoded) name, with any value or none.
  bool HasQueryParam(std::string_view name) const;
  // Value of a path parameter; "" when absent.
  std::string_view Param(std::string_view name) const;

 private:
  friend class ConnectionSide;
  ConnectionSide* side_ = nullptr;  // set by the server while it serves the request
};

// A body made while it is sent, for answers too large to hold in memory: the
// server takes it piece by piece as fast as the client takes the bytes. A
// body whose size is known before the first piece goes out with a
// Content-Length like every other body; one of unknown size goes out chunked
// to an HTTP/1.1 client and to an HTTP/1.0 one as the bytes up to the
// connection's close. Either way a client can tell a transfer cut short.
class BodySource {
 public:
  // Takes one piece, valid during the call only; false when the client is
  // gone, too slow, or the pieces go past size().
  using Write = std::function<bool(std::string_view piece)>;
  // What size() answers for a body whose size is known only at its end.
  static constexpr std::uint64_t kUnknownSize = UINT64_MAX;

  virtual ~BodySource() = default;
  // Bytes of the whole body, or kUnknownSize.
  virtual std::uint64_t size() const = 0;
  // Hands the body to `write` in order, returning as soon as write answers
  // false; answers whether the whole body was handed over (false also when
  // the source itself failed midway, which cuts the transfer short). Called
  // on the connection's thread, at most once; a body not sent (a HEAD
  // request, a status without body) is destroyed without the call.
  virtual bool WriteTo(const Write& write) = 0;
};

struct Response {
  int status = 200;
  // Written as given, in this order, except Content-Length and
  // Transfer-Encoding, which the server always sets from the body. Repeated names are written as repeated lines.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Alternative body: views written one after the other without being joined,
  // kept valid by `keep` until the response is written. When `parts` is not
  // empty it is the body and `body` is ignored.
  std::vector<std::string_view> parts;
  std::shared_ptr<const void> keep;
  // Alternative body made while it is sent; when set it is the body, and
  // `body` and `parts` are ignored. It lives until the answer is written or
  // the client is gone.
  std::unique_ptr<BodySource> source;

  // Replaces every header of that name (case-insensitive) by one line.
  void Set(std::string name, std::string value);
  // Appends one more line, keeping earlier ones of the same name.
  void Add(std::string name, std::string value);
};

using Handler = std::function<void(Request&, Response&)>;
using Middleware = std::function<Handler(Handler next)>;

// Text messages for a WebSocket client, handed over from other threads.
class Feed {
 public:
  virtual ~Feed() = default;
  // Called once, before the first Take, with the function to call whenever
  // messages are waiting; it may be called from any thread and never blocks.
  virtual void OnReady(std::function<void()> ready) = 0;
  // Appends the messages waiting now to out, oldest first.
  virtual void Take(std::vector<std::string>& out) = 0;
};

// A path served over WebSocket: the client's first text message decides
// whether it is served at all, then the server sends it what the feed gives
// and ignores what else it sends. Refused, or silent for
// `first_message_within`, the client is closed with a policy violation (1008)
// and sent nothing.
struct WebSocketRoute {
  std::chrono::milliseconds first_message_within{};
  // The feed for this client, or nullptr to refuse it; runs on the
  // connection's thread.
  std::function<std::unique_ptr<Feed>(std::string_view first_message)> open;
};

// A registered route: method and pattern as given to Handle (rooted at "/").
struct RouteEntry {
  std::string method;
  std::string pattern;
  friend bool operator==(const RouteEntry&, const RouteEntry&) = default;
  friend auto operator<=>(const RouteEntry&, const RouteEntry&) = default;
};

// What the server tells of the requests it answers, for monitoring. Called on
// the connection threads, so it must be thread-safe, quick and never throw.
class Observer {
 public:
  virtual ~Observer() = default;
  // One request answered: its route (Request::route; "" when it reached none:
  // refused before routing, unreadable, or no route for its path), the status
  // and the time from its header's arrival to the answer being ready (a
  // WebSocket upgrade: to the switch of protocols, as 101).
  virtual void Answered(std::string_view route, int status, std::chrono::steady_clock::duration took) = 0;
};

// The server's load at one moment.
struct Load {
  std::size_t connections = 0;      // being served, WebSocket sessions included
  std::uint64_t body_bytes = 0;     // of the body budget held by requests
};

struct ServerOptions {
  // Longest wait for one whole request to arrive (an idle keep-alive connection
  // included) and for one response, or one piece of a BodySource, to be taken
  // by the client.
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
  // A GET of exactly this path that asks for a WebSocket upgrade, once every
  // middleware has let it through; the same path without an upgrade goes to
  // the router like any other request.
  void HandleWebSocket(std::string path, WebSocketRoute route);
  // Every route, HTTP and WebSocket (as "GET"), sorted by method, then pattern.
  std::vector<RouteEntry> Routes() const;
  // Installed before ListenAndServe; none by default. The observer must
  // outlive the serving.
  void Observe(std::shared_ptr<Observer> observer);
  // Thread-safe; at any time.
  Load load() const;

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
