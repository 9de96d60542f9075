// Calls to the remote service: one HTTPS POST of an envelope, answered by
// whatever the service sends back. Two forms:
//
//   Client       reference-data calls: a client of its own per call, or one
//                per synchronisation, reused for all its pages; the body goes
//                as "text/plain; charset=utf-8".
//   Application  application calls: every call's connections come from one
//                process-wide pool of kept-alive connections; no content type.
//
// Both authenticate with basic credentials, send no SOAP action, verify the
// server's certificate (never switched off) and take proxies from the
// standard environment variables. Connection set-up is limited to 30 s, the
// TLS handshake to 10 s; idle connections are closed after 90 s and probed
// every 30 s. A peer must not hold a synchronisation or a worker for ever,
// nor fill the memory: a call that receives no byte for 300 s is a stall
// and fails, every call ends by its deadline (120 s unless the deployment
// says otherwise) however slowly bytes keep coming, and an answer larger
// than the deployment's cap (64 MiB by default) fails the call, an
// announced one before its body is read.
//
// A call fails only when no whole HTTP answer arrives within those bounds;
// any status is an Answer. Nothing here logs; the credentials never leave
// the request.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "config/deployment.h"

namespace vesk::remote {

struct Answer {
  int status = 0;
  std::string status_line;  // "500 Internal Server Error", the standard phrase when the peer sent none
  std::string body;
  bool fresh_connection = false;  // false when a kept-alive connection served the call
};

struct Credentials {
  std::string login;
  std::string password;
};

// The bounds of one call. The deadline and the answer's size come from the
// deployment (Limits::Of); only tests make the others shorter.
struct Limits {
  std::chrono::milliseconds connect = std::chrono::seconds(30);    // name resolution and TCP
  std::chrono::milliseconds handshake = std::chrono::seconds(10);  // TLS, once connected
  std::chrono::milliseconds stall = std::chrono::seconds(300);     // no byte received
  std::chrono::milliseconds deadline = config::kDefaultRemoteCallTimeout;  // the whole call
  std::uint64_t max_answer_bytes = config::kDefaultMaxRemoteAnswerBytes;  // headers and body together

  // The deployment's deadline and answer cap, the other bounds as above.
  // Read once where the service is wired and handed to the callers.
  static Limits Of(const config::Deployment& deployment);
};

struct Options {
  Credentials credentials;
  // The CA bundle that verifies the server; empty: the system's trust store.
  std::string ca_file;
  Limits limits;

  // The service's credentials from Settings and the CA bundle named by
  // SSL_CERT_FILE, read at the moment of the call, with the limits the
  // caller was handed when it was built.
  static Options FromSettings(const Limits& limits);
};

class Client {
 public:
  explicit Client(Options options);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Not for concurrent use: one client serves one call or synchronisation.
  Result<Answer> Post(const std::string& url, std::string_view body);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// One application call over the shared pool. Safe from any thread.
Result<Answer> PostApplication(const std::string& url, std::string_view body, const Options& options);

// What the library tells of every call it makes, for monitoring. Called on
// the caller's thread once the call ended; must be thread-safe and quick.
class CallObserver {
 public:
  virtual ~CallObserver() = default;
  // service and operation name the call (remote/observer.h); status is the
  // answer's HTTP status, 0 when no whole answer came; took runs from the
  // call's start to its end.
  virtual void Called(std::string_view service, std::string_view operation, int status,
                      std::chrono::steady_clock::duration took) = 0;
};

// Installs the observer of every call begun afterwards, process-wide;
// nullptr for none (the default). The observer must outlive those calls.
void Observe(CallObserver* observer);

}  // namespace vesk::remote
