// Requests and replies of the sandbox's two HTTP sides (the HTTPS service
// and the plain control interface), as plain values; the transport stays in
// server.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::sandbox {

struct HttpRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;

  // First value of the header, the name compared ignoring case; "" when absent.
  std::string_view Header(std::string_view name) const;
  // The target without its query.
  std::string_view Path() const;
};

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
  std::string body;
  // Waited before the reply is sent.
  std::chrono::milliseconds delay{0};
  // Instead of replying: wait this long, or until the client closes, then
  // close the connection unanswered.
  std::optional<std::chrono::seconds> stall;
  // Instead of replying: the status line and headers of a 200 answer, then
  // a body that never ends, until the client closes. It carries this
  // Content-Length when above 0 (and waits once that much is sent), else it
  // is chunked.
  std::optional<uint64_t> endless;
  // The reply is sent one byte at a time, this long apart (0: at once).
  std::chrono::milliseconds trickle{0};
  // Instead of replying: the status line of a 200 answer, then the
  // connection is closed.
  bool cut = false;
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vesk::sandbox
