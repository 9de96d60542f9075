/*
 * Implements the HTTP test harness. Running starts a real server on its own thread and blocks
 * until the server reports the port it listens on. Client keeps every byte it has received in
 * buffered_: Line, Take and Chunks read from that buffer and call Fill when it runs short, so
 * bytes that arrive early stay there for the next Read. Exchange sends RequestText and reads one
 * reply, on a connection used for that one request only.
 */
#include "support/http_harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <future>
#include <stdexcept>

#include "httpserver/text.h"

namespace vesk::http::testing {

Running::Running(Server& server) : server_(server) {
  // The promise hands the port from the server thread to this one; ready may be captured by
  // reference because get() below blocks until the callback has run.
  std::promise<uint16_t> ready;
  server_.OnListening([&ready](uint16_t port) { ready.set_value(port); });
  // Passing "0" lets the operating system pick a free port, which is why the port has to come back
  // through OnListening.
  thread_ = std::thread([this] { result_ = server_.ListenAndServe("0"); });
  port_ = ready.get_future().get();
}

Running::~Running() {
  if (thread_.joinable()) StopAndJoin();
}

std::string Running::StopAndJoin() {
  server_.Stop();
  // join() makes result_, which the server thread wrote, visible here before it is returned.
  thread_.join();
  return result_;
}

std::string Reply::Header(std::string_view name) const {
  // Names are compared without case and the first match wins, so "content-length" finds
  // "Content-Length".
  for (const auto& [n, v] : headers) {
    if (EqualsIgnoreCase(n, name)) return v;
  }
  return "";
}

std::vector<std::string> Reply::Headers(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : headers) {
    if (EqualsIgnoreCase(n, name)) out.push_back(v);
  }
  return out;
}

int ConnectLoopback(uint16_t port, std::optional<int> receive_buffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // The receive buffer is set before connect, since the TCP window it implies is announced during
  // the handshake.
  if (receive_buffer) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &*receive_buffer, sizeof *receive_buffer);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the test process; a partial send loops on the rest.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Client::Client(uint16_t port) : fd_(ConnectLoopback(port)) {
  if (fd_ < 0) return;
  // With these limits, Fill and SendAll return failure after 10 s instead of blocking; a failed
  // connect leaves fd_ at -1 and skips them.
  timeval limit{10, 0};  // a broken server fails the test instead of hanging it
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

Client::~Client() {
  if (fd_ >= 0) ::close(fd_);
}

bool Client::Send(std::string_view bytes) { return SendAll(fd_, bytes); }

bool Client::Fill() {
  char chunk[16 * 1024];
  for (;;) {
    // One recv per call: Fill returns as soon as any bytes arrive and loops only on EINTR.
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

std::optional<std::string> Client::Line() {
  for (;;) {
    std::size_t end = buffered_.find("\r\n");
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      // The CRLF is dropped along with the line, so the returned text never ends in "\r\n".
      buffered_.erase(0, end + 2);
      return line;
    }
    if (!Fill()) return std::nullopt;
  }
}

std::optional<Reply> Client::Read(bool head) {
  Reply r;
  std::optional<std::string> status = Line();
  // "HTTP/1.1 200 OK" gives version "HTTP/1.1" and status 200 from bytes 9 to 11; fewer than 12
  // characters cannot hold both.
  if (!status || status->size() < 12) return std::nullopt;
  r.version = status->substr(0, 8);
  std::from_chars(status->data() + 9, status->data() + 12, r.status);
  for (;;) {
    std::optional<std::string> line = Line();
    if (!line) return std::nullopt;
    if (line->empty()) break;
    std::size_t colon = line->find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::size_t value = line->find_first_not_of(' ', colon + 1);
    r.headers.emplace_back(line->substr(0, colon), value == std::string::npos ? "" : line->substr(value));
  }
  // A HEAD reply and any 1xx reply end at the blank line, whatever length headers they carry.
  if (head || r.status / 100 == 1) return r;
  if (EqualsIgnoreCase(r.Header("Transfer-Encoding"), "chunked")) {
    if (!Chunks(r.body)) return std::nullopt;
    return r;
  }
  const std::string cl = r.Header("Content-Length");
  if (cl.empty() && EqualsIgnoreCase(r.Header("Connection"), "close")) {
    while (Fill()) {
    }
    // A moved-from string is left in an unspecified state, so buffered_ is cleared before the next
    // Read uses it.
    r.body = std::move(buffered_);
    buffered_.clear();
    return r;
  }
  std::size_t length = 0;
  // Without Content-Length, or with one that does not parse, length stays 0 and the body is empty.
  std::from_chars(cl.data(), cl.data() + cl.size(), length);
  if (!Take(length, r.body)) return std::nullopt;
  return r;
}

bool Client::Take(std::size_t n, std::string& out) {
  while (buffered_.size() < n) {
    if (!Fill()) return false;
  }
  // Take appends instead of replacing, which lets Chunks add each chunk to the same body.
  out.append(buffered_, 0, n);
  buffered_.erase(0, n);
  return true;
}

// Strictly as the protocol frames them: a size in hex without extensions,
// its bytes and a line break, up to the size 0 and an empty trailer.
bool Client::Chunks(std::string& body) {
  for (;;) {
    std::optional<std::string> line = Line();
    if (!line || line->empty()) return false;
    std::size_t size = 0;
    // "1a" parses as 26; a size with trailing text, such as a ";ext" extension, fails the whole
    // body.
    auto [end, ec] = std::from_chars(line->data(), line->data() + line->size(), size, 16);
    if (ec != std::errc() || end != line->data() + line->size()) return false;
    if (size == 0) {
      std::optional<std::string> trailer = Line();
      return trailer && trailer->empty();
    }
    std::string crlf;
    if (!Take(size, body) || !Take(2, crlf) || crlf != "\r\n") return false;
  }
}

bool Client::SeesClose() {
  // Bytes already buffered mean the server sent more, so the connection is not seen as closed; a
  // timeout also returns false.
  if (!buffered_.empty()) return false;
  char c;
  for (;;) {
    ssize_t n = ::recv(fd_, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }
}

std::string RequestText(std::string_view method, std::string_view target, std::string_view extra) {
  std::string out;
  out.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: test\r\n");
  out.append(extra).append("\r\n");
  return out;
}

Reply Exchange(uint16_t port, std::string_view method, std::string_view target, std::string_view body,
               std::string_view headers, std::string_view content_type) {
  Client c(port);
  std::string extra(headers);
  if (!body.empty()) {
    extra.append("Content-Type: ").append(content_type).append("\r\nContent-Length: ");
    extra.append(std::to_string(body.size())).append("\r\n");
  }
  // Both the result of Send and a failed Read are folded into a Reply with status 0.
  c.Send(RequestText(method, target, extra) + std::string(body));
  return c.Read(method == "HEAD").value_or(Reply{});
}

void RaiseDescriptorLimit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) throw std::runtime_error("getrlimit failed");
  // The soft limit is raised to the hard limit; a failure throws std::runtime_error instead of
  // being ignored.
  lim.rlim_cur = lim.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) throw std::runtime_error("setrlimit failed");
}

}  // namespace vesk::http::testing
