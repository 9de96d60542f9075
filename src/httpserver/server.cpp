#include <pthread.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>

#include "httpserver/connection.h"
#include "httpserver/sockets.h"
#include "httpserver/router.h"
#include "httpserver/server.h"

namespace vesk::http {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// Handlers run on the connection threads and need little stack; thousands of
// connections must not each reserve the system's default (often 8 MiB).
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer surrounds every local with red zones and keeps its own
// bookkeeping on the stack, so frames grow several times over.
constexpr std::size_t kConnectionStackBytes = 1024 * 1024;
#else
constexpr std::size_t kConnectionStackBytes = 256 * 1024;
#endif

// How long a request waits for room in the body budget before it is answered 503.
constexpr std::chrono::milliseconds kBodyBudgetWait = std::chrono::seconds(1);

// Runs fn(arg) on a detached thread with a stack of kConnectionStackBytes;
// false when no thread could be made.
bool SpawnDetached(void* (*fn)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, kConnectionStackBytes) == 0 &&
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
  pthread_t thread;
  ok = ok && pthread_create(&thread, &attr, fn, arg) == 0;
  pthread_attr_destroy(&attr);
  return ok;
}

std::optional<uint16_t> ParsePort(std::string_view s) {
  uint16_t port = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return port;
}

// Dual-stack IPv6 when the system has it: one socket then takes IPv4 clients too.
error_code OpenAcceptor(tcp::acceptor& acceptor, uint16_t port, std::string& step) {
  error_code ec;
  tcp::endpoint endpoint(tcp::v6(), port);
  acceptor.open(tcp::v6(), ec);
  if (!ec) acceptor.set_option(asio::ip::v6_only(false), ec);
  if (ec) {
    acceptor.close(ec);
    endpoint = tcp::endpoint(tcp::v4(), port);
    step = "socket";
    if (acceptor.open(tcp::v4(), ec)) return ec;
  }
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  step = "bind";
  if (acceptor.bind(endpoint, ec)) return ec;
  step = "listen";
  acceptor.listen(asio::socket_base::max_listen_connections, ec);
  return ec;
}

std::string AddressText(const tcp::endpoint& e) {
  std::string host = e.address().is_v6() ? "[" + e.address().to_string() + "]" : e.address().to_string();
  return host + ":" + std::to_string(e.port());
}

}  // namespace

// Everything the serving thread and the connection threads share.
struct Server::Impl {
  // The accept loop's state; lives on the serving thread's stack.
  struct Listening {
    asio::io_context ioc;
    // Keeps the loop running while accepting pauses at the connection cap.
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    tcp::acceptor acceptor{ioc};
    asio::steady_timer pause{ioc};  // between retries of a failed accept
#ifdef _WIN32
    // A Windows socket stays bound to the completion port of the context
    // that accepted it, and a WebSocket session runs on the serving one.
    asio::io_context& connections = ioc;
#else
    // Where accepted sockets live. Connections are served by blocking calls
    // on their own threads, yet Asio puts every socket in its context's epoll
    // set: in the serving context's, each request would also wake the
    // serving thread for nothing. This one is never run.
    asio::io_context connections;
#endif
  };
  // What a connection thread starts with.
  struct Job {
    Impl* impl;
    std::unique_ptr<tcp::socket> socket;
  };

  explicit Impl(ServerOptions o) : options(o), budget(o.max_body_bytes_in_flight, kBodyBudgetWait) {}

  const ServerOptions options;
  BodyBudget budget;
  std::vector<Middleware> middlewares;
  Router router;
  WebSocketRoutes websockets;
  std::shared_ptr<Observer> observer;
  std::function<void(uint16_t)> on_listening;
  std::atomic<uint16_t> port{0};
  Handler root;  // middlewares around the router; fixed while serving

  std::mutex mu;  // guards the fields below
  std::condition_variable idle;
  bool stop_requested = false;
  Listening* listening = nullptr;  // set while the accept loop runs
  // Native handles of the connections being served. A thread removes its own
  // before closing it, under mu, so Stop never touches a reused descriptor.
  // On Windows a WebSocket session closes the handle itself, on the serving
  // thread, before its connection thread ends: a new connection may then
  // bring the same handle in while the old entry is still here, so entries
  // are counted and each thread removes one.
  std::multiset<tcp::socket::native_handle_type> open;
  std::size_t threads = 0;  // connection threads not yet finished
  // No accept is pending because threads reached options.max_connections;
  // the thread that brings the count below it accepts again.
  bool accept_paused = false;

  void Accept(Listening& l);
  bool Start(tcp::socket s);
  static void* Run(void* job);
  void Serve(std::unique_ptr<tcp::socket> socket);
  void Shutdown(Listening& l);
};

void Server::Impl::Accept(Listening& l) {
  l.acceptor.async_accept(l.connections, [this, &l](error_code ec, tcp::socket s) {
    if (!l.acceptor.is_open()) return;  // stopping
    if (!ec) {
      if (Start(std::move(s))) Accept(l);
      return;
    }
    // Out of descriptors or a connection aborted before it was taken: serving
    // goes on, after a short pause so a lasting shortage does not spin.
    l.pause.expires_after(std::chrono::milliseconds(10));
    l.pause.async_wait([this, &l](error_code e) {
      if (!e) Accept(l);
    });
  });
}

// False when the connection cap is reached: accepting pauses.
bool Server::Impl::Start(tcp::socket s) {
  auto job = std::make_unique<Job>(Job{this, std::make_unique<tcp::socket>(std::move(s))});
  const tcp::socket::native_handle_type fd = job->socket->native_handle();
  std::lock_guard lock(mu);
  if (!SpawnDetached(&Impl::Run, job.get())) return true;  // no thread to serve it: the socket closes unanswered
  job.release();  // the thread owns it now
  open.insert(fd);
  accept_paused = ++threads >= options.max_connections;
  return !accept_paused;
}

void* Server::Impl::Run(void* arg) {
  std::unique_ptr<Job> job(static_cast<Job*>(arg));
  job->impl->Serve(std::move(job->socket));
  return nullptr;
}

void Server::Impl::Serve(std::unique_ptr<tcp::socket> socket) {
  const tcp::socket::native_handle_type fd = socket->native_handle();
  ServeConnection(*socket, {root, options.io_timeout, budget, observer.get()});
  std::lock_guard lock(mu);
  open.erase(open.find(fd));
  socket.reset();  // before the count drops: the socket must not outlive the io_context
  --threads;
  if (accept_paused && listening != nullptr && !stop_requested) {
    accept_paused = false;
    asio::post(listening->ioc, [this, l = listening] { Accept(*l); });
  }
  if (threads == 0) idle.notify_all();
}

// Runs on the serving thread. Shutting the sockets wakes connection threads
// blocked on a silent client; a handler in flight still runs to its end.
void Server::Impl::Shutdown(Listening& l) {
  error_code ec;
  l.acceptor.close(ec);
  l.pause.cancel();
  l.work.reset();
  std::lock_guard lock(mu);
  for (const auto& fd : open) ::shutdown(fd, detail::kShutBoth);
}

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(options)) {}

Server::~Server() = default;

void Server::Use(Middleware m) { impl_->middlewares.push_back(std::move(m)); }

void Server::Handle(std::string method, std::string pattern, Handler h) {
  impl_->router.Add(std::move(method), pattern, std::move(h));
}

void Server::HandleWebSocket(std::string path, WebSocketRoute route) {
  impl_->websockets.insert_or_assign(std::move(path), std::move(route));
}

std::vector<RouteEntry> Server::Routes() const {
  std::vector<RouteEntry> out = impl_->router.Routes();
  for (const auto& [path, route] : impl_->websockets) out.push_back({"GET", path});
  std::ranges::sort(out);
  return out;
}

void Server::Observe(std::shared_ptr<Observer> observer) { impl_->observer = std::move(observer); }

Load Server::load() const {
  Load l;
  l.body_bytes = impl_->budget.in_use();
  std::lock_guard lock(impl_->mu);
  l.connections = impl_->threads;
  return l;
}

uint16_t Server::BoundPort() const { return impl_->port; }

void Server::OnListening(std::function<void(uint16_t)> cb) { impl_->on_listening = std::move(cb); }

void Server::Stop() {
  std::lock_guard lock(impl_->mu);
  impl_->stop_requested = true;
  if (Impl::Listening* l = impl_->listening) asio::post(l->ioc, [this, l] { impl_->Shutdown(*l); });
}

std::string Server::ListenAndServe(const std::string& port) {
  std::optional<uint16_t> number = ParsePort(port);
  if (!number) return "listen tcp :" + port + ": unknown port";
  Impl::Listening l;
  std::string step = "socket";
  if (error_code ec = OpenAcceptor(l.acceptor, *number, step)) {
    return "listen tcp :" + port + ": " + step + ": " + ec.message();
  }
  Impl& d = *impl_;
  d.root = Upgrading(d.websockets, ReadingBody([&d](Request& req, Response& res) { d.router.Serve(req, res); }));
  for (auto it = d.middlewares.rbegin(); it != d.middlewares.rend(); ++it) d.root = (*it)(std::move(d.root));

  tcp::endpoint local = l.acceptor.local_endpoint();
  d.port = local.port();
  std::fprintf(stderr, "http server started on %s\n", AddressText(local).c_str());
  if (d.on_listening) d.on_listening(d.port);
  {
    std::lock_guard lock(d.mu);
    if (d.stop_requested) return "";
    d.listening = &l;
  }
  d.Accept(l);
  l.ioc.run();
  std::unique_lock lock(d.mu);
  d.listening = nullptr;
  d.idle.wait(lock, [&d] { return d.threads == 0; });
  return "";
}

}  // namespace vesk::http
