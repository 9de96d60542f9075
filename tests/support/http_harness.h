// A real server on a free loopback port and a small blocking client that
// speaks raw HTTP/1.1 bytes, so tests see exactly what goes over the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "httpserver/server.h"

namespace vesk::http::testing {

// Runs server.ListenAndServe("0") on a thread of its own; stops it on destruction.
class Running {
 public:
  explicit Running(Server& server);
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  uint16_t port() const { return port_; }
  // Stops the server and waits for ListenAndServe; returns its result.
  std::string StopAndJoin();

 private:
  Server& server_;
  std::thread thread_;
  uint16_t port_ = 0;
  std::string result_;
};

struct Reply {
  int status = 0;
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::string Header(std::string_view name) const;  // first value, "" when absent
  std::vector<std::string> Headers(std::string_view name) const;  // all values in order
};

// A TCP connection to 127.0.0.1:port with Nagle's delay off, the receive
// buffer set first when given; -1 when it cannot be made.
int ConnectLoopback(uint16_t port, std::optional<int> receive_buffer = std::nullopt);
// Writes all of bytes; false when the peer is gone first.
bool SendAll(int fd, std::string_view bytes);

class Client {
 public:
  explicit Client(uint16_t port);  // connects to 127.0.0.1
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // One response; a HEAD response carries no body whatever its Content-Length.
  // A chunked body is joined (nullopt when its framing is broken); one
  // without length under "Connection: close" is read up to the close.
  // nullopt when the connection ended first or nothing came within 10 s.
  std::optional<Reply> Read(bool head = false);
  // The server closed its side: the next read sees end of stream (or a reset)
  // without any byte before it.
  bool SeesClose();

 private:
  bool Fill();  // reads more into buffered_; false on close, error or timeout
  bool Take(std::size_t n, std::string& out);  // moves n buffered bytes to out, reading as needed
  bool Chunks(std::string& body);
  std::optional<std::string> Line();

  int fd_ = -1;
  std::string buffered_;
};

// "GET /path HTTP/1.1" with a Host header and any extra header lines.
std::string RequestText(std::string_view method, std::string_view target, std::string_view extra = "");

// One request on a connection of its own. `headers` are extra header lines;
// a body goes with its length and `content_type`. An empty Reply when no
// answer came.
Reply Exchange(uint16_t port, std::string_view method, std::string_view target, std::string_view body = "",
               std::string_view headers = "", std::string_view content_type = "application/json");

// Raises the soft limit of open descriptors to the hard limit.
void RaiseDescriptorLimit();

}  // namespace vesk::http::testing
