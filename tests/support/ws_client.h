// A small WebSocket client on a blocking loopback socket, for tests: the
// opening handshake, masked text frames out, whole messages in.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::http::testing {

// The header lines of a valid upgrade request, with a fixed key.
inline constexpr std::string_view kUpgradeHeaders =
    "Upgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";

struct WsMessage {
  bool close = false;  // a close frame; code holds its status (0 when it had none)
  int code = 0;
  std::string text;  // a text message, or the close frame's reason
};

class WsClient {
 public:
  // Connects to 127.0.0.1:port and asks to upgrade `path`. A receive buffer
  // size, when given, is set before connecting (a small one makes the server
  // meet a client that reads slowly).
  WsClient(uint16_t port, std::string_view path, std::optional<int> receive_buffer = std::nullopt);
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  // Status of the answer to the upgrade request: 101 when upgraded.
  int status() const { return status_; }
  bool SendText(std::string_view text);
  // Sends a close frame with this code.
  bool SendClose(int code);
  // The next message or close frame; a ping is answered on the way. nullopt
  // when the connection ended or nothing whole came within the limit.
  std::optional<WsMessage> Read(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The server closed the connection: nothing more arrives before the end.
  bool SeesEnd(std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  bool SendFrame(int opcode, std::string_view payload);
  bool Fill(std::chrono::steady_clock::time_point deadline);  // more bytes into in_; false on end or time-out
  bool Need(std::size_t n, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  int status_ = 0;
  std::string in_;
};

}  // namespace vesk::http::testing
