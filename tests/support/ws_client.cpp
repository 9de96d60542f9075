/*
 * A test WebSocket client over one loopback socket: the constructor sends the upgrade request and
 * reads the answer up to its blank line, keeping the status and any later bytes in in_. Fill
 * appends received bytes to in_, Need repeats it until enough are buffered, and Read peels whole
 * frames off the front, answering pings and joining fragments on the way.
 */
#include "support/ws_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "support/http_harness.h"

namespace vesk::http::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kText = 1, kClose = 8, kPing = 9, kPong = 10;

}  // namespace

WsClient::WsClient(uint16_t port, std::string_view path, std::optional<int> receive_buffer) {
  fd_ = ConnectLoopback(port, receive_buffer);
  if (fd_ < 0) return;
  if (!SendAll(fd_, RequestText("GET", path, kUpgradeHeaders))) return;
  // One ten-second deadline bounds the whole handshake; on time-out or end of stream status_ stays
  // 0.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  std::size_t end;
  while ((end = in_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill(deadline)) return;
  }
  // The status is the three digits at bytes 9 to 11 of a status line such as HTTP/1.1 101.
  if (in_.size() >= 12) std::from_chars(in_.data() + 9, in_.data() + 12, status_);
  // Only the headers and the blank line are dropped, so frames the server sent right after its
  // answer stay buffered for Read.
  in_.erase(0, end + 4);
}

WsClient::~WsClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool WsClient::SendFrame(int opcode, std::string_view payload) {
  std::string frame;
  frame += static_cast<char>(0x80 | opcode);
  const std::size_t n = payload.size();
  // Lengths under 126 fit in the second byte; longer ones are 126 followed by a 16-bit big-endian
  // length, e.g. 300 gives 0xFE 0x01 0x2C. The 0x80 bit marks the frame as masked.
  if (n < 126) {
    frame += static_cast<char>(0x80 | n);
  } else {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(n >> 8);
    frame += static_cast<char>(n & 0xff);
  }
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(mask, 4);
  for (std::size_t i = 0; i < n; ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  return SendAll(fd_, frame);
}

bool WsClient::SendText(std::string_view text) { return SendFrame(kText, text); }

bool WsClient::SendClose(int code) {
  const char payload[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
  return SendFrame(kClose, std::string_view(payload, 2));
}

bool WsClient::Fill(Clock::time_point deadline) {
  for (;;) {
    // Rounded up, so a remainder under a millisecond still polls once instead of counting as zero.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return false;
    char chunk[16 * 1024];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    in_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

bool WsClient::Need(std::size_t n, Clock::time_point deadline) {
  while (in_.size() < n) {
    if (!Fill(deadline)) return false;
  }
  return true;
}

std::optional<WsMessage> WsClient::Read(std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  std::string message;
  for (;;) {
    if (!Need(2, deadline)) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(in_[0]);
    const auto b1 = static_cast<unsigned char>(in_[1]);
    std::size_t header = 2;
    uint64_t length = b1 & 0x7f;
    // 126 announces a 2-byte extended length and 127 an 8-byte one, both big-endian; the mask bit
    // was already dropped from the length by the 0x7f.
    if (length >= 126) {
      const std::size_t bytes = length == 126 ? 2 : 8;
      if (!Need(2 + bytes, deadline)) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | static_cast<unsigned char>(in_[2 + i]);
      header += bytes;
    }
    if (!Need(header + length, deadline)) return std::nullopt;
    std::string payload = in_.substr(header, length);
    in_.erase(0, header + length);
    const int opcode = b0 & 0x0f;
    if (opcode == kPing) {
      // The pong echoes the ping's payload and its send result is ignored; reading goes on under
      // the same deadline.
      SendFrame(kPong, payload);
      continue;
    }
    if (opcode == kPong) continue;
    if (opcode == kClose) {
      WsMessage m{true, 0, ""};
      if (payload.size() >= 2) {
        // The status is big-endian, e.g. bytes 0x03 0xE8 give 1000; whatever follows is the
        // reason.
        m.code = (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
        m.text = payload.substr(2);
      }
      return m;
    }
    message += payload;
    // Without the FIN bit the payload waits in message for the following fragments.
    if (b0 & 0x80) return WsMessage{false, 0, std::move(message)};
  }
}

bool WsClient::SeesEnd(std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  // Any byte that arrives means the peer is still sending, so the answer is false; true only on
  // end of stream or a reset.
  while (in_.empty()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char c;
    ssize_t n = ::recv(fd_, &c, 1, 0);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
    if (n > 0) in_ += c;
  }
  return false;
}

}  // namespace vesk::http::testing
