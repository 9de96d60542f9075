#include "httpserver/connection.h"

#include <poll.h>

#include <array>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cerrno>
#include <climits>
#include <optional>

#include "httpserver/answer.h"
#include "httpserver/text.h"

namespace vesk::http {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;
using Parser = bhttp::request_parser<bhttp::string_body>;

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::uint64_t kMaxBodyBytes = 64ull * 1024 * 1024;

// Blocking reads and writes bounded by a deadline. The socket is non-blocking
// and poll() waits for readiness, so a silent peer cannot hold its thread
// past the deadline.
class DeadlineStream {
 public:
  explicit DeadlineStream(asio::ip::tcp::socket& socket) : socket_(socket) {}

  void ExpireAfter(std::chrono::milliseconds d) { deadline_ = Clock::now() + d; }

  template <class Buffers>
  std::size_t read_some(const Buffers& b, error_code& ec) {
    return Retry(POLLIN, ec, [&] { return socket_.read_some(b, ec); });
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& b, error_code& ec) {
    return Retry(POLLOUT, ec, [&] { return socket_.write_some(b, ec); });
  }
  // Declared only so Beast's stream concept checks pass; never called.
  template <class Buffers>
  std::size_t read_some(const Buffers& b);
  template <class Buffers>
  std::size_t write_some(const Buffers& b);

 private:
  template <class Op>
  std::size_t Retry(short events, error_code& ec, Op op) {
    for (;;) {
      std::size_t n = op();
      if (ec != asio::error::would_block && ec != asio::error::try_again) return n;
      if (!Wait(events, ec)) return 0;
    }
  }

  bool Wait(short events, error_code& ec) {
    for (;;) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      if (left <= 0) {
        ec = asio::error::timed_out;
        return false;
      }
      pollfd p{socket_.native_handle(), events, 0};
      int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
      if (rc > 0) {
        ec = {};
        return true;
      }
      if (rc < 0 && errno != EINTR) {
        ec = error_code(errno, boost::system::system_category());
        return false;
      }
    }
  }

  asio::ip::tcp::socket& socket_;
  Clock::time_point deadline_;
};

std::string_view ReasonPhrase(int status) {
  bhttp::status s = bhttp::int_to_status(static_cast<unsigned>(status));
  return s == bhttp::status::unknown ? std::string_view{} : std::string_view(bhttp::obsolete_reason(s));
}

// Informational, 204 and 304 answers have neither a body nor a Content-Length.
bool StatusAllowsBody(int status) {
  return status >= 200 && status != 204 && status != 304;
}

bool ExpectsContinue(const Parser& parser) {
  const auto& msg = parser.get();
  return msg.version() == 11 && EqualsIgnoreCase(msg[bhttp::field::expect], "100-continue");
}

// Reads one whole request within one timeout. A client that announced a body
// with "Expect: 100-continue" is told to go on once the header passed the limits.
error_code ReadRequest(DeadlineStream& stream, boost::beast::flat_buffer& buf, Parser& parser,
                       std::chrono::milliseconds timeout) {
  error_code ec;
  stream.ExpireAfter(timeout);
  bhttp::read_header(stream, buf, parser, ec);
  if (ec || parser.is_done()) return ec;
  if (ExpectsContinue(parser)) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    asio::write(stream, asio::buffer(kContinue.data(), kContinue.size()), ec);
    if (ec) return ec;
  }
  bhttp::read(stream, buf, parser, ec);
  return ec;
}

// The status that answers a request which could not be read, or 0 when there
// is nobody to answer (the client left, went silent, or the transport failed).
int StatusForReadError(const error_code& ec) {
  if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message) return 0;
  if (ec == bhttp::error::header_limit) return 431;
  if (ec == bhttp::error::body_limit) return 413;
  if (ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category()) return 400;
  return 0;
}

// nullopt when the path holds a malformed escape.
std::optional<Request> MakeRequest(bhttp::request<bhttp::string_body>& msg) {
  Request req;
  req.method = msg.method_string();
  req.target = msg.target();
  std::string_view target = req.target;
  std::size_t q = target.find('?');
  std::optional<std::string> path = PercentDecode(target.substr(0, q), false);
  if (!path) return std::nullopt;
  req.path = std::move(*path);
  if (q != std::string_view::npos) req.query = target.substr(q + 1);
  for (const auto& f : msg) req.headers.emplace_back(f.name_string(), f.value());
  req.body = std::move(msg.body());
  return req;
}

Response Dispatch(const Handler& root, Request& req) {
  Response res;
  // The router answers a throwing route itself; this catches middlewares.
  try {
    root(req, res);
  } catch (...) {
    res = Response{};
    Answer(res, 500, "Internal Server Error");
  }
  return res;
}

struct WriteMode {
  bool send_body;   // false for HEAD: headers tell the would-be length, no body follows
  bool keep_alive;
  unsigned version;  // of the request: 10 or 11
};

std::string HeaderBlock(const Response& res, std::size_t body_size, WriteMode mode) {
  std::string out;
  out.reserve(128 + res.headers.size() * 48);
  out.append("HTTP/1.1 ").append(std::to_string(res.status)).append(" ").append(ReasonPhrase(res.status));
  out.append("\r\n");
  for (const auto& [name, value] : res.headers) {
    if (EqualsIgnoreCase(name, "Content-Length")) continue;
    out.append(name).append(": ").append(value).append("\r\n");
  }
  if (StatusAllowsBody(res.status)) out.append("Content-Length: ").append(std::to_string(body_size)).append("\r\n");
  if (!mode.keep_alive) out.append("Connection: close\r\n");
  if (mode.keep_alive && mode.version == 10) out.append("Connection: keep-alive\r\n");
  out.append("\r\n");
  return out;
}

// Header and body go out in one gather write, the parts without being joined.
error_code WriteResponse(DeadlineStream& stream, const Response& res, WriteMode mode,
                         std::chrono::milliseconds timeout) {
  std::vector<asio::const_buffer> bufs;
  std::size_t size = 0;
  if (res.parts.empty()) {
    bufs.emplace_back(res.body.data(), res.body.size());
    size = res.body.size();
  } else {
    for (std::string_view p : res.parts) {
      bufs.emplace_back(p.data(), p.size());
      size += p.size();
    }
  }
  std::string head = HeaderBlock(res, size, mode);
  if (!mode.send_body || !StatusAllowsBody(res.status)) bufs.clear();
  bufs.insert(bufs.begin(), asio::const_buffer(head.data(), head.size()));
  error_code ec;
  stream.ExpireAfter(timeout);
  asio::write(stream, bufs, ec);
  return ec;
}

// Closing with unread input makes the kernel reset the connection, which can
// destroy the answer still in flight. So the send side is shut first and the
// rest of the client's input is discarded until it closes or the timeout ends.
void CloseGracefully(asio::ip::tcp::socket& socket, DeadlineStream& stream,
                     std::chrono::milliseconds timeout) {
  error_code ec;
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  stream.ExpireAfter(timeout);
  std::array<char, 16 * 1024> sink;
  while (!ec) stream.read_some(asio::buffer(sink), ec);
}

void Refuse(asio::ip::tcp::socket& socket, DeadlineStream& stream, int status,
            std::chrono::milliseconds timeout) {
  Response res;
  Answer(res, status, ReasonPhrase(status));
  if (WriteResponse(stream, res, {true, false, 11}, timeout)) return;
  CloseGracefully(socket, stream, timeout);
}

}  // namespace

void ServeConnection(asio::ip::tcp::socket& socket, const Handler& root, std::chrono::milliseconds timeout) {
  error_code ec;
  socket.non_blocking(true, ec);
  if (ec) return;
  // Answers leave in one write; waiting to coalesce would only add latency.
  socket.set_option(asio::ip::tcp::no_delay(true), ec);
  DeadlineStream stream(socket);
  boost::beast::flat_buffer buf;  // keeps pipelined bytes for the next request
  for (;;) {
    Parser parser;
    parser.header_limit(kMaxHeaderBytes);
    parser.body_limit(kMaxBodyBytes);
    if (error_code rec = ReadRequest(stream, buf, parser, timeout)) {
      if (int status = StatusForReadError(rec)) Refuse(socket, stream, status, timeout);
      return;
    }
    auto& msg = parser.get();
    std::optional<Request> req = MakeRequest(msg);
    if (!req) return Refuse(socket, stream, 400, timeout);
    Response res = Dispatch(root, *req);
    WriteMode mode{req->method != "HEAD", msg.keep_alive(), msg.version()};
    if (WriteResponse(stream, res, mode, timeout)) return;
    if (!mode.keep_alive) return CloseGracefully(socket, stream, timeout);
  }
}

}  // namespace vesk::http
