// A libcurl client for the sandbox tests: one POST over HTTPS, the server
// verified against the sandbox's CA, as the gateway's remote client calls.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::sandbox::testing {

struct Exchange {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string headers;  // the response's header lines as received
  std::string body;
  long new_connections = 0;

  bool HasHeader(std::string_view line_start) const;
};

struct Credentials {
  std::string login, password;
};

class HttpsClient {
 public:
  // ca empty: the system's trust store.
  explicit HttpsClient(std::string ca);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  // credentials null: no Authorization header. The call ends early with
  // CURLE_ABORTED_BY_CALLBACK once *abort is true.
  Exchange Post(const std::string& url, std::string_view body, const Credentials* credentials,
                const std::atomic<bool>* abort = nullptr);
  // Later calls end with CURLE_WRITE_ERROR once the body reaches this size,
  // keeping what came so far.
  void LimitBody(std::size_t bytes) { body_limit_ = bytes; }

 private:
  CURL* curl_;  // kept between calls, so connections are reused
  std::string ca_;
  std::size_t body_limit_ = SIZE_MAX;
};

}  // namespace vesk::sandbox::testing
