// The sandbox's HTTP/1.1 server (Boost.Beast over Asio, TLS by OpenSSL):
// listeners on loopback, one thread per connection so that a stalled or
// delayed exchange holds up nobody else, keep-alive, and an orderly stop on
// SIGINT or SIGTERM.
#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "sandbox/http.h"
#include "sandbox/tls.h"

namespace vesk::sandbox {

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on 127.0.0.1 at port (0 picks a free one), answering every
  // request with handler, over TLS with these files when tls is not null.
  // Answers the port bound.
  Result<uint16_t> Listen(uint16_t port, HttpHandler handler, const TlsFiles* tls);

  // Serves until SIGINT or SIGTERM, then stops accepting, cuts the open
  // connections (delays and stalls end at once) and returns when every
  // connection thread has ended.
  void Run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Makes the allocator keep freed memory for reuse instead of handing pages of
// large blocks back to the kernel: every answer of a large page takes some
// megabytes, and fresh pages for each cost more than writing the answer.
void KeepFreedMemory();

}  // namespace vesk::sandbox
