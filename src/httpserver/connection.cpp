#include "httpserver/connection.h"

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/range/iterator_range.hpp>
#include <boost/system/errc.hpp>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

#include "httpserver/answer.h"
#include "httpserver/sockets.h"
#include "httpserver/text.h"
#include "httpserver/websocket.h"

namespace vesk::http {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::uint64_t kMaxBodyBytes = 64ull * 1024 * 1024;
// The most one read of a body, or of input dropped before a close, takes.
constexpr std::size_t kReadChunkBytes = 64 * 1024;
// How long a connection answered with "Connection: close" goes on taking
// (and discarding) the client's input so the answer is not reset away.
constexpr std::chrono::milliseconds kCloseDrain = std::chrono::seconds(1);
// Told to a client whose body found no room in the budget; about the time
// the budget was waited for.
constexpr std::string_view kRetryAfterSeconds = "1";

// What a body part that finds no room in the budget fails the read with.
const error_code kNoBudget = make_error_code(boost::system::errc::not_enough_memory);
// What a body sent with a transfer coding besides "chunked" fails with.
const error_code kOtherCoding = make_error_code(boost::system::errc::not_supported);

// A request body as Beast parses it: appended as bytes arrive, never sized
// from the announced length, within the request's share of the budget.
struct BudgetedBody {
  struct value_type {
    std::string text;
    BodyAllowance* allowance = nullptr;
    std::uint64_t limit = 0;  // the largest body of unannounced length
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(bhttp::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, error_code& ec) {
      ceiling_ = length ? *length : body_.limit;
      ec = {};
    }

    template <class Buffers>
    std::size_t put(const Buffers& buffers, error_code& ec) {
      std::size_t taken = 0;
      for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
        asio::const_buffer b = *it;
        std::string_view bytes(static_cast<const char*>(b.data()), b.size());
        if (!AppendWithin(body_.text, bytes, ceiling_, *body_.allowance)) {
          ec = kNoBudget;
          return taken;
        }
        taken += bytes.size();
      }
      ec = {};
      return taken;
    }

    void finish(error_code& ec) { ec = {}; }

   private:
    value_type& body_;
    std::uint64_t ceiling_ = 0;
  };
};

using Parser = bhttp::request_parser<BudgetedBody>;

// Blocking reads and writes bounded by a deadline. The socket is non-blocking
// and a poll waits for readiness, so a silent peer cannot hold its thread
// past the deadline.
class DeadlineStream {
 public:
  explicit DeadlineStream(asio::ip::tcp::socket& socket) : socket_(socket) {}

  asio::ip::tcp::socket& socket() const { return socket_; }

  void ExpireAfter(std::chrono::milliseconds d) { deadline_ = Clock::now() + d; }

  // The next read waits for input before it tries. Once an answer is out the
  // client is still taking it in, so trying first would only find nothing
  // and cost a call per request.
  void WaitBeforeNextRead() { wait_first_ = true; }

  template <class Buffers>
  std::size_t read_some(const Buffers& b, error_code& ec) {
    if (std::exchange(wait_first_, false) && !Wait(POLLIN, ec)) return 0;
    return Retry(POLLIN, ec, [&] { return socket_.read_some(b, ec); });
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& b, error_code& ec) {
    return Retry(POLLOUT, ec, [&] { return socket_.write_some(b, ec); });
  }
  // Takes input as read_some does but drops it: the kernel copies nothing
  // into b, which only gives the size.
  template <class Buffers>
  std::size_t Discard(const Buffers& b, error_code& ec) {
    return Retry(POLLIN, ec, [&] { return socket_.receive(b, detail::kDropInput, ec); });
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
      int rc = detail::PollOne(p, static_cast<int>(std::min<long long>(left, INT_MAX)));
      if (rc > 0) {
        ec = {};
        return true;
      }
      if (rc < 0 && detail::PollError() != detail::kInterrupted) {
        ec = error_code(detail::PollError(), boost::system::system_category());
        return false;
      }
    }
  }

  asio::ip::tcp::socket& socket_;
  Clock::time_point deadline_;
  bool wait_first_ = false;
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

// The status that answers a request which could not be read, or 0 when there
// is nobody to answer (the client left, went silent, or the transport failed).
int StatusForReadError(const error_code& ec) {
  if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message) return 0;
  if (ec == bhttp::error::header_limit) return 431;
  if (ec == bhttp::error::body_limit) return 413;
  if (ec == kNoBudget) return 503;
  if (ec == kOtherCoding) return 501;
  if (ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category()) return 400;
  return 0;
}

// Whether the Transfer-Encoding, all its lines taken together, holds a coding
// besides the final "chunked" (which FramedUnambiguously requires): gzip and
// the like, which this server does not undo, so the body would reach the
// handler still encoded.
bool HasOtherCodings(const bhttp::request<BudgetedBody>& msg) {
  std::ptrdiff_t codings = 0;
  for (const auto& field : boost::make_iterator_range(msg.equal_range(bhttp::field::transfer_encoding))) {
    const bhttp::ext_list list(field.value());  // codings with their parameters
    codings += std::distance(list.begin(), list.end());
  }
  return codings > 1;
}

// Refuses what one party could frame differently from another: a
// Transfer-Encoding whose last coding is not "chunked" (the parser would take
// the request as bodiless and serve the bytes after it as a request of their
// own), and an HTTP/1.1 request without exactly one Host.
bool FramedUnambiguously(const Parser& parser) {
  const auto& msg = parser.get();
  if (msg.count(bhttp::field::transfer_encoding) > 0 && !parser.chunked()) return false;
  return msg.version() < 11 || msg.count(bhttp::field::host) == 1;
}

// nullopt when the path holds a malformed escape.
std::optional<Request> MakeRequest(const bhttp::request<BudgetedBody>& msg) {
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

// How the end of a body is told: by its length, by the last chunk, or (to an
// HTTP/1.0 client, which knows no chunks) by the connection's close.
enum class Framing { kLength, kChunked, kClose };

Framing FramingOf(const Response& res, unsigned version) {
  if (!res.source || res.source->size() != BodySource::kUnknownSize) return Framing::kLength;
  return version == 10 ? Framing::kClose : Framing::kChunked;
}

// An answer framed by the connection's close leaves nothing after it.
WriteMode ModeFor(const Response& res, WriteMode mode) {
  if (StatusAllowsBody(res.status) && FramingOf(res, mode.version) == Framing::kClose) mode.keep_alive = false;
  return mode;
}

std::string HeaderBlock(const Response& res, std::uint64_t body_size, WriteMode mode) {
  std::string out;
  out.reserve(128 + res.headers.size() * 48);
  out.append("HTTP/1.1 ").append(std::to_string(res.status)).append(" ").append(ReasonPhrase(res.status));
  out.append("\r\n");
  for (const auto& [name, value] : res.headers) {
    if (EqualsIgnoreCase(name, "Content-Length") || EqualsIgnoreCase(name, "Transfer-Encoding")) continue;
    out.append(name).append(": ").append(value).append("\r\n");
  }
  if (StatusAllowsBody(res.status)) {
    switch (FramingOf(res, mode.version)) {
      case Framing::kLength:
        out.append("Content-Length: ").append(std::to_string(body_size)).append("\r\n");
        break;
      case Framing::kChunked:
        out.append("Transfer-Encoding: chunked\r\n");
        break;
      case Framing::kClose:
        break;
    }
  }
  if (!mode.keep_alive) out.append("Connection: close\r\n");
  if (mode.keep_alive && mode.version == 10) out.append("Connection: keep-alive\r\n");
  out.append("\r\n");
  return out;
}

// A body source that hands over fewer or more bytes than it announced, or
// fails midway.
const error_code kSourceBroken = make_error_code(boost::system::errc::message_size);

// Writes each piece of a body as it comes: as it is, or as one chunk.
class PieceWriter {
 public:
  PieceWriter(DeadlineStream& stream, Framing framing, std::chrono::milliseconds timeout)
      : stream_(stream), chunked_(framing == Framing::kChunked), timeout_(timeout) {}

  bool Write(std::string_view piece) {
    if (piece.empty()) return true;  // an empty chunk would end the body
    stream_.ExpireAfter(timeout_);
    if (!chunked_) {
      asio::write(stream_, asio::buffer(piece.data(), piece.size()), ec_);
      return !ec_;
    }
    char size[24];
    const int n = std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    const std::array<asio::const_buffer, 3> bufs{asio::buffer(size, static_cast<std::size_t>(n)),
                                                 asio::buffer(piece.data(), piece.size()), asio::buffer("\r\n", 2)};
    asio::write(stream_, bufs, ec_);
    return !ec_;
  }

  // The last chunk, after which the connection may serve the next request.
  void End() {
    if (!chunked_ || ec_) return;
    stream_.ExpireAfter(timeout_);
    asio::write(stream_, asio::buffer("0\r\n\r\n", 5), ec_);
  }

  error_code& ec() { return ec_; }

 private:
  DeadlineStream& stream_;
  bool chunked_;
  std::chrono::milliseconds timeout_;
  error_code ec_;
};

// The pieces of a body source, each within its own deadline; fails when the
// client is gone or too slow, or the source breaks its size or fails, so the
// connection ends at once and the source with it, and a chunked body never
// gets its last chunk.
error_code WriteSource(DeadlineStream& stream, BodySource& source, Framing framing,
                       std::chrono::milliseconds timeout) {
  const std::uint64_t size = source.size();
  std::uint64_t sent = 0;
  PieceWriter out(stream, framing, timeout);
  const bool whole = source.WriteTo([&](std::string_view piece) {
    if (framing == Framing::kLength && piece.size() > size - sent) {
      out.ec() = kSourceBroken;
      return false;
    }
    sent += piece.size();
    return out.Write(piece);
  });
  if (!out.ec() && (!whole || (framing == Framing::kLength && sent != size))) out.ec() = kSourceBroken;
  out.End();
  return out.ec();
}

// Header and body go out in one gather write, the parts without being joined;
// a body source after the header, piece by piece.
error_code WriteResponse(DeadlineStream& stream, const Response& res, WriteMode mode,
                         std::chrono::milliseconds timeout) {
  std::vector<asio::const_buffer> bufs;
  std::uint64_t size = 0;
  if (res.source) {
    size = res.source->size();
  } else if (res.parts.empty()) {
    bufs.emplace_back(res.body.data(), res.body.size());
    size = res.body.size();
  } else {
    for (std::string_view p : res.parts) {
      bufs.emplace_back(p.data(), p.size());
      size += p.size();
    }
  }
  const bool send_body = mode.send_body && StatusAllowsBody(res.status);
  std::string head = HeaderBlock(res, size, mode);
  if (!send_body) bufs.clear();
  bufs.insert(bufs.begin(), asio::const_buffer(head.data(), head.size()));
  error_code ec;
  stream.ExpireAfter(timeout);
  asio::write(stream, bufs, ec);
  if (!ec && send_body && res.source) ec = WriteSource(stream, *res.source, FramingOf(res, mode.version), timeout);
  return ec;
}

// Closing with unread input makes the kernel reset the connection, which can
// destroy the answer still in flight. So the send side is shut first and the
// client's input is discarded until it closes, for kCloseDrain at most: a
// client that goes on sending, or stays silent, holds the thread no longer.
void CloseGracefully(DeadlineStream& stream) {
  error_code ec;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  stream.ExpireAfter(kCloseDrain);
  std::array<char, kReadChunkBytes> sink;
  while (!ec) stream.Discard(asio::buffer(sink), ec);
}

// An answer to write and how to write it.
struct Answered {
  Response res;
  WriteMode mode;
};

// The server's own answer to a request it cannot serve; the connection closes
// after it. nullopt for status 0: nobody to answer.
std::optional<Answered> Refusal(int status) {
  if (status == 0) return std::nullopt;
  Answered a{{}, {true, false, 11}};
  Answer(a.res, status, ReasonPhrase(status));
  return a;
}

}  // namespace

// The connection's part in the request it is attached to: reads its body on
// behalf of ReadingBody, and notes the WebSocket route it asks to be upgraded
// to on behalf of Upgrading.
class ConnectionSide {
 public:
  ConnectionSide(DeadlineStream& stream, boost::beast::flat_buffer& buf, Parser& parser, BodyAllowance& allowance)
      : stream_(stream), buf_(buf), parser_(parser), allowance_(allowance) {}

  void Attach(Request& req) { req.side_ = this; }
  // The client left or went silent while its body was read.
  bool abandoned() const { return abandoned_; }
  // The route the request is to be upgraded to; nullptr for plain HTTP.
  const WebSocketRoute* upgrade() const { return upgrade_; }

  static Handler Reading(Handler next) {
    return [next = std::move(next)](Request& req, Response& res) {
      if (req.side_ != nullptr && !req.side_->Load(req, res)) return;
      next(req, res);
    };
  }

  static Handler Upgrading(const WebSocketRoutes& routes, Handler next) {
    return [&routes, next = std::move(next)](Request& req, Response& res) {
      if (req.side_ != nullptr) {
        auto it = routes.find(req.path);
        const Parser& parser = req.side_->parser_;
        // A bodiless GET that asks for the upgrade, as the protocol has it.
        if (it != routes.end() && parser.is_done() && boost::beast::websocket::is_upgrade(parser.get())) {
          req.side_->upgrade_ = &it->second;
          req.route = it->first;
          return;
        }
      }
      next(req, res);
    };
  }

 private:
  // Once per request; a second call gives the first one's result.
  bool Load(Request& req, Response& res) {
    if (tried_) return loaded_;
    tried_ = true;
    if (error_code ec = Read()) {
      int status = StatusForReadError(ec);
      abandoned_ = status == 0;
      if (status != 0) Answer(res, status, ReasonPhrase(status));
      if (status == 503) res.Set("Retry-After", std::string(kRetryAfterSeconds));
      return false;
    }
    req.body = std::move(parser_.get().body().text);
    loaded_ = true;
    return true;
  }

  // Refusals of the body itself come here, once the middlewares have let the
  // request through, so they are answered like every other request. An
  // announced length is taken from the budget whole before anything is
  // read, so a body once admitted is never cut off for want of room, and a
  // client that waits for "100 Continue" sends nothing in vain.
  error_code Read() {
    error_code ec;
    if (parser_.is_done()) return ec;
    if (HasOtherCodings(parser_.get())) return kOtherCoding;
    const std::uint64_t limit = parser_.get().body().limit;
    const boost::optional<std::uint64_t> length = parser_.content_length();
    if (length && *length > limit) return bhttp::error::body_limit;
    parser_.body_limit(limit);  // for a chunked body, as it arrives
    if (length && !allowance_.Ensure(*length)) return kNoBudget;
    if (ExpectsContinue(parser_)) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::write(stream_, asio::buffer(kContinue.data(), kContinue.size()), ec);
      if (ec) return ec;
    }
    // Reads are as large as the buffer's free room (headers go 512 bytes at
    // a time); a body gets larger ones while it is read.
    buf_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length.value_or(kReadChunkBytes), kReadChunkBytes)));
    bhttp::read(stream_, buf_, parser_, ec);
    buf_.shrink_to_fit();  // keeps only bytes of a next request
    return ec;
  }

  DeadlineStream& stream_;
  boost::beast::flat_buffer& buf_;
  Parser& parser_;
  BodyAllowance& allowance_;
  bool tried_ = false;
  bool loaded_ = false;
  bool abandoned_ = false;
  const WebSocketRoute* upgrade_ = nullptr;
};

namespace {

// One request, header to answer. Its body and its share of the budget are
// gone once this returns, so a client slow to take the answer holds neither.
std::optional<Answered> Exchange(DeadlineStream& stream, boost::beast::flat_buffer& buf,
                                 const ConnectionContext& c) {
  BodyAllowance allowance(c.budget);  // outlives the parser and the request, which hold the body
  Parser parser;
  parser.header_limit(kMaxHeaderBytes);
  const std::uint64_t limit = std::min(kMaxBodyBytes, c.budget.bytes());
  // The limit is applied when the body is read: refused with the header, an
  // announced length would be answered before the middlewares.
  parser.body_limit(boost::none);
  parser.get().body().allowance = &allowance;
  parser.get().body().limit = limit;

  // One timeout covers the whole request, body included.
  stream.ExpireAfter(c.timeout);
  error_code ec;
  bhttp::read_header(stream, buf, parser, ec);
  const Clock::time_point arrived = Clock::now();
  auto told = [&](std::string_view route, int status) {
    if (c.observer != nullptr && status != 0) c.observer->Answered(route, status, Clock::now() - arrived);
  };
  auto refused = [&](int status) {
    told({}, status);
    return Refusal(status);
  };
  if (ec) return refused(StatusForReadError(ec));
  if (!FramedUnambiguously(parser)) return refused(400);
  std::optional<Request> req = MakeRequest(parser.get());
  if (!req) return refused(400);

  ConnectionSide side(stream, buf, parser, allowance);
  side.Attach(*req);
  Response res = Dispatch(c.root, *req);
  if (side.abandoned()) return std::nullopt;
  if (const WebSocketRoute* route = side.upgrade()) {
    told(req->route, 101);
    ServeWebSocket(stream.socket(), UpgradeRequest(parser.get().base()), *route);
    return std::nullopt;
  }
  told(req->route, res.status);
  // A body left unread (the request was answered before it) ends the
  // connection: its bytes cannot be told from the next request's.
  const auto& msg = parser.get();
  return Answered{std::move(res), {req->method != "HEAD", msg.keep_alive() && parser.is_done(), msg.version()}};
}

}  // namespace

void ServeConnection(asio::ip::tcp::socket& socket, const ConnectionContext& context) {
  error_code ec;
  socket.non_blocking(true, ec);
  if (ec) return;
  // Answers leave in one write; waiting to coalesce would only add latency.
  socket.set_option(asio::ip::tcp::no_delay(true), ec);
  DeadlineStream stream(socket);
  boost::beast::flat_buffer buf;  // keeps pipelined bytes for the next request
  for (;;) {
    std::optional<Answered> a = Exchange(stream, buf, context);
    if (!a) return;
    a->mode = ModeFor(a->res, a->mode);
    if (WriteResponse(stream, a->res, a->mode, context.timeout)) return;
    if (!a->mode.keep_alive) {
      a.reset();  // what the answer's body held (a read transaction) is not kept through the drain
      return CloseGracefully(stream);
    }
    if (buf.size() == 0) stream.WaitBeforeNextRead();  // nothing pipelined
  }
}

Handler ReadingBody(Handler next) { return ConnectionSide::Reading(std::move(next)); }

Handler Upgrading(const WebSocketRoutes& routes, Handler next) {
  return ConnectionSide::Upgrading(routes, std::move(next));
}

}  // namespace vesk::http
