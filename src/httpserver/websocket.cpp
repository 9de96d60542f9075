#include "httpserver/websocket.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <functional>
#include <future>
#include <memory>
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

// One client: reading its frames (which answers its pings and its close),
// the wait for its first message, and writing what the feed gives, one
// message at a time. Every pending handler holds the session, so it lives
// until the last one has run; `ended` is called once, when the client is
// done with, after which no handler touches the socket's connection.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const WebSocketRoute& route, std::function<void()> ended)
      : ws_(std::move(socket)), first_(ws_.get_executor()), route_(route), ended_(std::move(ended)) {}

  void Start(const UpgradeRequest& upgrade) {
    ws_.set_option(websocket::stream_base::timeout{kHandshakeLimit, kIdleLimit, true});
    ws_.read_message_max(kMaxClientMessageBytes);
    ws_.async_accept(upgrade, [self = shared_from_this()](error_code ec) {
      if (ec) return self->Finish();
      self->first_.expires_after(self->route_.first_message_within);
      self->first_.async_wait([self](error_code e) {
        if (!e && self->state_ == State::kWaitingForFirst) self->Refuse();
      });
      self->Read();
    });
  }

 private:
  void Read() {
    ws_.async_read(in_, [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) return self->Finish();
      if (self->state_ == State::kWaitingForFirst) self->Open();
      self->in_.clear();
      if (self->state_ == State::kServing) self->Read();
    });
  }

  void Open() {
    first_.cancel();
    if (ws_.got_text()) feed_ = route_.open(beast::buffers_to_string(in_.data()));
    if (!feed_) return Refuse();
    state_ = State::kServing;
    feed_->OnReady([weak = weak_from_this()] {
      std::shared_ptr<Session> self = weak.lock();
      if (self && !self->wake_.exchange(true)) asio::post(self->ws_.get_executor(), [self] {
        self->wake_ = false;
        self->Pump();
      });
    });
    Pump();
  }

  // Nothing has been sent to a refused client but the close.
  void Refuse() {
    state_ = State::kClosing;
    ws_.async_close(websocket::close_code::policy_error,
                    [self = shared_from_this()](error_code) { self->Finish(); });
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
    ws_.async_write(asio::buffer(out_[sent_]), [self = shared_from_this()](error_code ec, std::size_t) {
      self->writing_ = false;
      if (ec) return self->Finish();
      ++self->sent_;
      self->Pump();
    });
  }

  // The client is gone: nothing more is taken from the feed, the
  // connection is closed, which ends what is still pending (the stream's
  // own timers among it), and the caller is told.
  void Finish() {
    if (state_ == State::kFinished) return;
    state_ = State::kFinished;
    feed_.reset();
    first_.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
    ended_();
  }

  enum class State { kWaitingForFirst, kServing, kClosing, kFinished };

  websocket::stream<tcp::socket> ws_;
  asio::steady_timer first_;
  const WebSocketRoute& route_;
  std::function<void()> ended_;
  beast::flat_buffer in_;
  State state_ = State::kWaitingForFirst;
  std::vector<std::string> out_;  // taken from the feed; out_[sent_] is being written
  std::size_t sent_ = 0;
  bool writing_ = false;
  std::atomic<bool> wake_{false};  // a Pump is posted and has not begun
  std::unique_ptr<Feed> feed_;
};

}  // namespace

#ifdef _WIN32
// A Windows socket stays bound to the completion port of the context that
// accepted it, so the session runs on the server's context and this thread
// waits for its end. The socket moves into the session, which closes it;
// the caller is left with a closed socket.
void ServeWebSocket(tcp::socket& socket, const UpgradeRequest& upgrade, const WebSocketRoute& route) {
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> done = ended->get_future();
  auto session = std::make_shared<Session>(std::move(socket), route, [ended] { ended->set_value(); });
  session->Start(upgrade);
  done.wait();
}
#else
// The session runs on a private context on this thread, over a duplicate of
// the socket's descriptor, which the caller keeps.
void ServeWebSocket(tcp::socket& socket, const UpgradeRequest& upgrade, const WebSocketRoute& route) {
  error_code ec;
  const tcp::endpoint local = socket.local_endpoint(ec);
  if (ec) return;
  const int fd = ::dup(socket.native_handle());
  if (fd < 0) return;
  asio::io_context ioc(1);
  tcp::socket own(ioc);
  if (own.assign(local.protocol(), fd, ec)) {
    ::close(fd);
    return;
  }
  std::make_shared<Session>(std::move(own), route, [&ioc] { ioc.stop(); })->Start(upgrade);
  ioc.run();
}
#endif

}  // namespace vesk::http
