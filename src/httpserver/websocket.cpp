#include "httpserver/websocket.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace vesk::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using boost::system::error_code;

// The largest message taken from a client; the first one carries a key.
constexpr std::size_t kMaxClientMessageBytes = 4 * 1024;
// Longest opening or closing handshake.
constexpr std::chrono::seconds kHandshakeLimit{10};
// A client from which nothing arrives for this long, not even the answer to
// the ping sent halfway through, is dropped: its peer is gone.
constexpr std::chrono::seconds kIdleLimit{60};

// One client, driven by the handlers of a private io_context on the
// connection's thread: reading the client's frames (which answers its pings
// and its close), the wait for its first message, and writing what the feed
// gives, one message at a time.
class Session {
 public:
  Session(asio::io_context& ioc, tcp::socket socket, const WebSocketRoute& route)
      : ioc_(ioc), ws_(std::move(socket)), first_(ioc), route_(route) {}

  void Start(const UpgradeRequest& upgrade) {
    ws_.set_option(websocket::stream_base::timeout{kHandshakeLimit, kIdleLimit, true});
    ws_.read_message_max(kMaxClientMessageBytes);
    ws_.async_accept(upgrade, [this](error_code ec) {
      if (ec) return ioc_.stop();
      first_.expires_after(route_.first_message_within);
      first_.async_wait([this](error_code e) {
        if (!e) Refuse();
      });
      Read();
    });
  }

 private:
  void Read() {
    ws_.async_read(in_, [this](error_code ec, std::size_t) {
      if (ec) return Finish();
      if (state_ == State::kWaitingForFirst) Open();
      in_.clear();
      if (state_ != State::kClosing) Read();
    });
  }

  void Open() {
    first_.cancel();
    if (ws_.got_text()) feed_ = route_.open(beast::buffers_to_string(in_.data()));
    if (!feed_) return Refuse();
    state_ = State::kServing;
    feed_->OnReady([this] {
      if (!wake_.exchange(true)) asio::post(ioc_, [this] {
        wake_ = false;
        Pump();
      });
    });
    Pump();
  }

  // Nothing has been sent to a refused client but the close.
  void Refuse() {
    state_ = State::kClosing;
    ws_.async_close(websocket::close_code::policy_error, [this](error_code) { ioc_.stop(); });
  }

  void Pump() {
    if (!feed_ || writing_) return;
    if (sent_ == out_.size()) {
      out_.clear();
      sent_ = 0;
      feed_->Take(out_);
      if (out_.empty()) return;
    }
    writing_ = true;
    ws_.text(true);
    ws_.async_write(asio::buffer(out_[sent_]), [this](error_code ec, std::size_t) {
      writing_ = false;
      if (ec) return Finish();
      ++sent_;
      Pump();
    });
  }

  // The client is gone: nothing more is taken from the feed, and what is
  // still pending (the stream's own timers among it) is dropped.
  void Finish() {
    feed_.reset();
    ioc_.stop();
  }

  enum class State { kWaitingForFirst, kServing, kClosing };

  asio::io_context& ioc_;
  websocket::stream<tcp::socket> ws_;
  asio::steady_timer first_;
  const WebSocketRoute& route_;
  beast::flat_buffer in_;
  State state_ = State::kWaitingForFirst;
  std::vector<std::string> out_;  // taken from the feed; out_[sent_] is being written
  std::size_t sent_ = 0;
  bool writing_ = false;
  std::atomic<bool> wake_{false};  // a Pump is posted and has not begun
  // Last, so it goes first: once it is gone nobody posts to the io_context.
  std::unique_ptr<Feed> feed_;
};

// Gives `to` (on the session's own context) the connection of `from`, by a
// duplicate of its descriptor, which `from` keeps.
bool MoveToContext([[maybe_unused]] tcp::socket& from, [[maybe_unused]] const tcp& protocol,
                   [[maybe_unused]] tcp::socket& to) {
#ifdef _WIN32
  // A Windows socket stays bound to the completion port of the context that
  // accepted it, so a session on another context would never see its
  // completions. Until the session runs on the server's context, the live
  // log is not served on Windows: the connection closes at once.
  return false;
#else
  error_code ec;
  const int fd = ::dup(from.native_handle());
  if (fd < 0) return false;
  if (!to.assign(protocol, fd, ec)) return true;
  ::close(fd);
  return false;
#endif
}

}  // namespace

void ServeWebSocket(tcp::socket& socket, const UpgradeRequest& upgrade, const WebSocketRoute& route) {
  error_code ec;
  const tcp::endpoint local = socket.local_endpoint(ec);
  if (ec) return;
  asio::io_context ioc(1);
  tcp::socket own(ioc);
  if (!MoveToContext(socket, local.protocol(), own)) return;
  Session session(ioc, std::move(own), route);
  session.Start(upgrade);
  ioc.run();
}

}  // namespace vesk::http
