/*
 * Runs HTTP/1.1 listeners on one Asio io_context and serves each accepted connection on a thread
 * of its own. The accept loop starts a thread per socket that does the optional TLS handshake and
 * then repeats Exchange: read a request, get an HttpReply from the listener's handler, and send it
 * or act out the stall, cut, delay, endless answer or trickle it asks for. The state under mu ties
 * those threads to Stop: a finished thread files its list entry in ended for the next accept to
 * join. Stop, run from the signal handler, closes the acceptors, shuts the open sockets, wakes
 * pauses and joins the rest.
 */
#include "sandbox/server.h"

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>
#include <thread>

namespace vesk::sandbox {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;
using boost::system::error_code;

// Parser limits: a larger header or body fails the read, and the connection closes unanswered.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::uint64_t kMaxBodyBytes = 64ull * 1024 * 1024;
constexpr std::chrono::hours kLongestStall{1};
constexpr std::size_t kEndlessBlockBytes = 16 * 1024;

}  // namespace

struct Server::Impl {
  struct Listener {
    tcp::acceptor acceptor;
    HttpHandler handler;
    std::unique_ptr<ssl::context> tls;
  };

  asio::io_context ioc;
  std::list<Listener> listeners;  // stable addresses for the accept loops

  std::mutex mu;  // guards the fields below
  std::condition_variable changed;
  bool stopping = false;
  std::set<int> open;  // sockets being served
  // Connection threads are joined, not detached, so that each has ended,
  // thread-local state of the TLS library included, before the process does.
  std::list<std::thread> threads;
  std::vector<std::list<std::thread>::iterator> ended;  // to be joined

  void Accept(Listener& l);
  void Start(Listener& l, tcp::socket socket);
  void Serve(Listener& l, tcp::socket socket, std::list<std::thread>::iterator self);
  void JoinEnded();
  template <class Stream>
  void Exchange(Stream& stream, int fd, const HttpHandler& handler);
  template <class Stream>
  void Endless(Stream& stream, int fd, bhttp::response<bhttp::string_body>& res, uint64_t announced);
  template <class Stream>
  bool Trickle(Stream& stream, bhttp::response<bhttp::string_body>& res, std::chrono::milliseconds gap);
  bool Pause(std::chrono::milliseconds d);
  void Stall(int fd, std::chrono::seconds limit);
  void Stop();
};

void Server::Impl::Accept(Listener& l) {
  // A closed acceptor ends the loop instead of re-arming it; any other accept error drops that
  // connection and goes on. Each accept first joins the threads that have ended.
  l.acceptor.async_accept([this, &l](error_code ec, tcp::socket s) {
    if (ec == asio::error::operation_aborted || !l.acceptor.is_open()) return;
    JoinEnded();
    if (!ec) Start(l, std::move(s));
    Accept(l);
  });
}

void Server::Impl::Start(Listener& l, tcp::socket socket) {
  std::lock_guard lock(mu);
  const int fd = socket.native_handle();
  // The entry exists before the thread so the thread can be given its own iterator; holding mu
  // keeps Serve from erasing fd from open before it is inserted below.
  threads.emplace_front();
  try {
    threads.front() = std::thread(&Impl::Serve, this, std::ref(l), std::move(socket), threads.begin());
  } catch (const std::system_error&) {
    threads.pop_front();  // no thread for it: the connection closes unanswered
    return;
  }
  open.insert(fd);
}

void Server::Impl::Serve(Listener& l, tcp::socket socket, std::list<std::thread>::iterator self) {
  const int fd = socket.native_handle();
  if (l.tls) {
    ssl::stream<tcp::socket&> tls(socket, *l.tls);
    error_code ec;
    tls.handshake(ssl::stream_base::server, ec);
    if (!ec) Exchange(tls, fd, l.handler);
  } else {
    Exchange(socket, fd, l.handler);
  }
  std::lock_guard lock(mu);
  open.erase(fd);
  error_code ignored;
  socket.close(ignored);  // under mu: Stop never shuts a descriptor number reused meanwhile
  ended.push_back(self);
}

void Server::Impl::JoinEnded() {
  // Joins without holding mu, since a thread that has just filed itself in ended releases mu only
  // on its way out.
  std::vector<std::list<std::thread>::iterator> done;
  {
    std::lock_guard lock(mu);
    done.swap(ended);
  }
  for (auto it : done) {
    it->join();
    std::lock_guard lock(mu);
    threads.erase(it);
  }
}

// Requests and replies until the client closes, asks to close, or the
// server stops.
template <class Stream>
void Server::Impl::Exchange(Stream& stream, int fd, const HttpHandler& handler) {
  boost::beast::flat_buffer buffer;
  for (;;) {
    // A parser serves one message, so each request gets a fresh one; the buffer outlives it and
    // keeps bytes already read for the next request.
    bhttp::request_parser<bhttp::string_body> parser;
    parser.header_limit(kMaxHeaderBytes);
    parser.body_limit(kMaxBodyBytes);
    error_code ec;
    bhttp::read_header(stream, buffer, parser, ec);
    if (ec) return;
    // A client waiting for 100 Continue gets it once the header is read, and the body read below
    // is skipped when the header alone completed the message.
    if (boost::beast::iequals(parser.get()[bhttp::field::expect], "100-continue")) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::write(stream, asio::buffer(kContinue.data(), kContinue.size()), ec);
    }
    if (!ec && !parser.is_done()) bhttp::read(stream, buffer, parser, ec);
    if (ec) return;
    bhttp::request<bhttp::string_body> msg = parser.release();
    HttpRequest request{std::string(msg.method_string()), std::string(msg.target()), {}, std::move(msg.body())};
    for (const auto& f : msg) request.headers.emplace_back(f.name_string(), f.value());
    HttpReply reply = handler(request);
    // A stall sends nothing and a cut only the status line; either way the connection ends.
    if (reply.stall) return Stall(fd, *reply.stall);
    if (reply.cut) {
      static constexpr std::string_view kStatusLine = "HTTP/1.1 200 OK\r\n";
      asio::write(stream, asio::buffer(kStatusLine.data(), kStatusLine.size()), ec);
      return;
    }
    if (reply.delay.count() > 0 && !Pause(reply.delay)) return;
    bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(reply.status), msg.version()};
    res.set(bhttp::field::server, "vesk-sandbox");
    for (auto& [name, value] : reply.headers) res.insert(name, value);
    if (reply.endless) return Endless(stream, fd, res, *reply.endless);
    res.body() = std::move(reply.body);
    res.keep_alive(msg.keep_alive());
    res.prepare_payload();
    if (reply.trickle.count() > 0) {
      if (!Trickle(stream, res, reply.trickle)) return;
    } else {
      bhttp::write(stream, res, ec);
      if (ec) return;
    }
    // A request asking to close, or HTTP/1.0 without keep-alive, ends the loop after its answer.
    if (!res.keep_alive()) return;
  }
}

// The head of res, then filler from one fixed block for ever: the memory
// held stays that block however long the client reads.
template <class Stream>
void Server::Impl::Endless(Stream& stream, int fd, bhttp::response<bhttp::string_body>& res, uint64_t announced) {
  // A positive announced sends a Content-Length that the filler meets exactly; zero sends a
  // chunked body whose last chunk never comes.
  if (announced > 0) {
    res.content_length(announced);
  } else {
    res.chunked(true);
  }
  bhttp::response_serializer<bhttp::string_body> head(res);
  error_code ec;
  bhttp::write_header(stream, head, ec);
  if (ec) return;
  static const std::string kBlock = [] {
    std::string b;
    while (b.size() < kEndlessBlockBytes) b += "<filler>endless</filler>\n";
    return b;
  }();
  // A chunk is its size in hex, the block, and a line break.
  std::string chunk_head;
  if (announced == 0) {
    char hex[32];
    chunk_head.assign(hex, static_cast<std::size_t>(std::snprintf(hex, sizeof hex, "%zx\r\n", kBlock.size())));
  }
  static constexpr std::string_view kChunkEnd = "\r\n";
  uint64_t sent = 0;
  while (announced == 0 || sent < announced) {
    {
      std::lock_guard lock(mu);
      if (stopping) return;
    }
    if (announced == 0) {
      const std::array<asio::const_buffer, 3> chunk = {asio::buffer(chunk_head), asio::buffer(kBlock),
                                                       asio::buffer(kChunkEnd.data(), kChunkEnd.size())};
      asio::write(stream, chunk, ec);
    } else {
      // The last write is shortened so the bytes sent equal announced: 40000 announced takes two
      // whole blocks and part of a third.
      const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(kBlock.size(), announced - sent));
      asio::write(stream, asio::buffer(kBlock.data(), n), ec);
      sent += n;
    }
    if (ec) return;
  }
  Stall(fd, std::chrono::seconds(0));  // all announced bytes sent: hold the connection until the client closes
}

// Sends res one byte at a time, `gap` apart; false when the client went
// away or the server stops meanwhile.
template <class Stream>
bool Server::Impl::Trickle(Stream& stream, bhttp::response<bhttp::string_body>& res, std::chrono::milliseconds gap) {
  // The whole response, head included, is serialized first so it can go out byte by byte: a
  // 300-byte text waits through 299 gaps.
  std::ostringstream text;
  text << res;
  const std::string all = std::move(text).str();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0 && !Pause(gap)) return false;
    error_code ec;
    asio::write(stream, asio::buffer(all.data() + i, 1), ec);
    if (ec) return false;
  }
  return true;
}

// False when the server stops meanwhile.
bool Server::Impl::Pause(std::chrono::milliseconds d) {
  std::unique_lock lock(mu);
  // wait_for returns true when the predicate saw stopping, hence the negation; notify_all in Stop
  // cuts the wait short.
  return !changed.wait_for(lock, d, [this] { return stopping; });
}

// Reads and drops whatever comes until the client closes (a stop shuts the
// socket, which ends the wait too) or the limit passes.
void Server::Impl::Stall(int fd, std::chrono::seconds limit) {
  if (limit.count() <= 0) limit = kLongestStall;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char drop[4096];
  for (;;) {
    // Rounded up so that less than a millisecond left still polls once instead of ending early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    if (rc < 0 && errno != EINTR) return;
    if (rc <= 0) continue;
    // Non-blocking, since readiness reported by poll may be gone by the time recv runs; 0 bytes
    // means the peer closed or the socket was shut, which ends the stall.
    const ssize_t n = ::recv(fd, drop, sizeof drop, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
  }
}

void Server::Impl::Stop() {
  // Closing the acceptors first means no new thread enters the list while it is joined below.
  for (Listener& l : listeners) {
    error_code ignored;
    l.acceptor.close(ignored);
  }
  {
    std::lock_guard lock(mu);
    stopping = true;
    // Shutdown, not close: each thread still owns its descriptor and closes it itself; pending
    // reads and writes fail so the threads return.
    for (int fd : open) ::shutdown(fd, SHUT_RDWR);
    changed.notify_all();
  }
  // Threads started before the acceptors closed are all in the list.
  for (std::thread& t : threads) t.join();
}

Server::Server() : impl_(std::make_unique<Impl>()) {}
Server::~Server() = default;

Result<uint16_t> Server::Listen(uint16_t port, HttpHandler handler, const TlsFiles* tls) {
  std::unique_ptr<ssl::context> context;
  error_code ec;
  if (tls != nullptr) {
    context = std::make_unique<ssl::context>(ssl::context::tls_server);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    context->use_certificate_chain_file(tls->certificate, ec);
    if (!ec) context->use_private_key_file(tls->key, ssl::context::pem, ec);
    if (ec) return Error::New("sandbox: loading the server certificate: " + ec.message());
  }
  tcp::acceptor acceptor(impl_->ioc);
  const tcp::endpoint at(asio::ip::address_v4::loopback(), port);
  // Each step runs only when the one before left ec clear, so ec ends up holding the first
  // failure.
  if (!acceptor.open(at.protocol(), ec) && !acceptor.set_option(tcp::acceptor::reuse_address(true), ec) &&
      !acceptor.bind(at, ec)) {
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
  }
  if (ec) return Error::New("sandbox: listening on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
  // Read back from the socket, so a port of 0 answers the one the system chose.
  const uint16_t bound = acceptor.local_endpoint().port();
  impl_->listeners.push_back(Impl::Listener{std::move(acceptor), std::move(handler), std::move(context)});
  return bound;
}

void KeepFreedMemory() {
  constexpr int kLargest = 32 << 20;  // the largest threshold the allocator takes
  mallopt(M_MMAP_THRESHOLD, kLargest);
  // Freed memory at the top of the heap goes back to the kernel only once more than four times
  // that lies unused.
  mallopt(M_TRIM_THRESHOLD, 4 * kLargest);
}

void Server::Run() {
  // The handler runs on the io_context thread, as the accept loops do, so Stop never overlaps an
  // accept.
  asio::signal_set signals(impl_->ioc, SIGINT, SIGTERM);
  signals.async_wait([this](error_code, int) { impl_->Stop(); });
  for (Impl::Listener& l : impl_->listeners) impl_->Accept(l);
  impl_->ioc.run();
}

}  // namespace vesk::sandbox
