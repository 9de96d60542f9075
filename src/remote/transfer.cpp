#include "remote/transfer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/huge_pages.h"
#include "remote/curl_api.h"
#include "remote/status_line.h"

namespace vesk::remote::detail {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kKeepAliveSeconds = 30;   // probes of an idle connection
constexpr long kMaxIdleSeconds = 90;     // a pooled connection idle longer is closed
constexpr const char* kUserAgent = "vesk-gateway";
constexpr std::chrono::seconds kDeadlineSlack{2};
// Room made up front for an answer of announced length; a peer's
// announcement is not taken beyond this.
constexpr curl_off_t kMostReservedUpFront = curl_off_t{64} << 20;

std::string TooLarge(const Limits& limits) {
  return "the answer is larger than " + std::to_string(limits.max_answer_bytes) +
         " bytes (VESK_MAX_REMOTE_ANSWER_BYTES)";
}

// What one call has seen so far, for the limits the xferinfo callback
// enforces: curl's own connect time-out covers set-up and handshake together
// and it has no notion of a stall.
struct Call {
  Call(const CurlApi& a, CURL* c, const Limits& l) : api(a), curl(c), limits(l) {}

  const CurlApi& api;
  CURL* curl;
  const Limits& limits;
  Clock::time_point start = Clock::now();
  Clock::time_point last_byte = start;
  curl_socket_t socket = CURL_SOCKET_BAD;            // the last one opened for the call
  std::optional<Clock::time_point> tcp_connected;  // when the handshake began
  bool connected = false;                          // set up and TLS done; the request may go
  curl_off_t sent = 0;
  std::uint64_t received = 0;  // bytes of the answer so far, headers included
  bool headers_ended = false;  // of the last answer begun: curl takes a close before then as its end
  std::string why;             // the limit that ended the call
  Answer answer;
};

// Counts n more bytes of the answer; false, with the answer's memory freed,
// once they pass the cap.
bool Admit(Call& call, size_t n) {
  call.received += n;
  if (call.received <= call.limits.max_answer_bytes) return true;
  call.why = TooLarge(call.limits);
  std::string().swap(call.answer.body);
  return false;
}

// Room for the announced length, made once: grown by doubling, a page of
// several MiB is copied and faulted in again at every step.
void ReserveAnnounced(Call& call) {
  curl_off_t length = -1;
  if (call.api.easy_getinfo(call.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0) return;
  ReserveToFill(call.answer.body, static_cast<size_t>(std::min(length, kMostReservedUpFront)));
}

// Returning less than was given ends the transfer.
size_t OnBody(char* data, size_t size, size_t n, void* p) {
  Call& call = *static_cast<Call*>(p);
  call.last_byte = Clock::now();
  if (!Admit(call, size * n)) return 0;
  if (call.answer.body.empty()) ReserveAnnounced(call);
  call.answer.body.append(data, size * n);
  return size * n;
}

// Keeps the last status line: an interim "100 Continue" is followed by the
// real one. At the end of the headers an announced length past the cap ends
// the call before any of the body is read.
size_t OnHeader(char* data, size_t size, size_t n, void* p) {
  Call& call = *static_cast<Call*>(p);
  call.last_byte = Clock::now();
  if (!Admit(call, size * n)) return 0;
  const std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    call.answer.status_line = StatusLine(line);
    call.headers_ended = false;
  }
  if (line == "\r\n" || line == "\n") {
    call.headers_ended = true;
    curl_off_t length = -1;
    // Admit keeps received within the cap.
    if (call.api.easy_getinfo(call.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        static_cast<std::uint64_t>(length) > call.limits.max_answer_bytes - call.received) {
      call.why = TooLarge(call.limits);
      return 0;
    }
  }
  return size * n;
}

int OnPrereq(void* p, char*, char*, int, int) {
  Call& call = *static_cast<Call*>(p);
  call.connected = true;
  call.last_byte = Clock::now();
  return CURL_PREREQFUNC_OK;
}

curl_socket_t OnOpenSocket(void* p, curlsocktype, curl_sockaddr* address) {
  Call& call = *static_cast<Call*>(p);
  call.socket = ::socket(address->family, address->socktype, address->protocol);
  return call.socket;
}

// curl tells when the whole connection is ready, not when TCP is: the peer's
// address answers once it is.
bool TcpConnected(curl_socket_t socket) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  return socket != CURL_SOCKET_BAD && getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &len) == 0;
}

int OnProgress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  Call& call = *static_cast<Call*>(p);
  const Clock::time_point now = Clock::now();
  if (now - call.start > call.limits.deadline) {
    call.why = "the call took longer than its deadline of " +
               std::to_string(std::chrono::ceil<std::chrono::seconds>(call.limits.deadline).count()) +
               " s (VESK_REMOTE_CALL_TIMEOUT)";
  } else if (call.connected) {
    if (ulnow != call.sent) {  // the request is still going out: not a stall
      call.sent = ulnow;
      call.last_byte = now;
    }
    if (now - call.last_byte > call.limits.stall) call.why = "no data received within the stall limit";
  } else {
    if (!call.tcp_connected && TcpConnected(call.socket)) call.tcp_connected = now;
    if (!call.tcp_connected) {
      if (now - call.start > call.limits.connect) call.why = "connection set-up timeout";
    } else if (now - *call.tcp_connected > call.limits.handshake) {
      call.why = "TLS handshake timeout";
    }
  }
  return call.why.empty() ? 0 : 1;
}

struct SList {
  const CurlApi& api;
  curl_slist* list = nullptr;
  ~SList() { api.slist_free_all(list); }
  void Add(const char* line) { list = api.slist_append(list, line); }
};

}  // namespace

Result<Answer> Perform(CURL* curl, CURLSH* share, Form form, const std::string& url, std::string_view body,
                       const Options& options) {
  Result<const CurlApi*> loaded = Curl();
  if (!loaded.ok()) return Error::New("Post \"" + url + "\": " + loaded.error().Text());
  if (curl == nullptr) return Error::New("Post \"" + url + "\": curl could not make a handle");
  const CurlApi& api = **loaded;
  Call call(api, curl, options.limits);
  char error[CURL_ERROR_SIZE] = {};
  SList headers{api};
  // curl would add a form content type and wait for "100 Continue".
  headers.Add(form == Form::kReference ? "Content-Type: text/plain; charset=utf-8" : "Content-Type:");
  headers.Add("Expect:");

  api.easy_reset(curl);
  if (share != nullptr) api.easy_setopt(curl, CURLOPT_SHARE, share);
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_POST, 1L);
  api.easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  api.easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  api.easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  api.easy_setopt(curl, CURLOPT_USERNAME, options.credentials.login.c_str());
  api.easy_setopt(curl, CURLOPT_PASSWORD, options.credentials.password.c_str());
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) api.easy_setopt(curl, CURLOPT_CAINFO, options.ca_file.c_str());
  // curl's own limit is the backstop; the callback tells set-up from handshake.
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>((options.limits.connect + options.limits.handshake).count()));
  api.easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  api.easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  api.easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  api.easy_setopt(curl, CURLOPT_MAXAGE_CONN, kMaxIdleSeconds);
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &call);
  api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
  api.easy_setopt(curl, CURLOPT_HEADERDATA, &call);
  api.easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
  api.easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &call);
  api.easy_setopt(curl, CURLOPT_PREREQFUNCTION, &OnPrereq);
  api.easy_setopt(curl, CURLOPT_PREREQDATA, &call);
  api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  api.easy_setopt(curl, CURLOPT_XFERINFODATA, &call);
  // Proxies: curl reads https_proxy, all_proxy and no_proxy by itself.

  // The backstop of the deadline, should the progress callback come late:
  // curl calls it at least once a second.
  api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>((options.limits.deadline + kDeadlineSlack).count()));

  const CURLcode rc = api.easy_perform(curl);
  if (rc != CURLE_OK) {
    std::string why = !call.why.empty() ? call.why : error[0] != '\0' ? error : api.easy_strerror(rc);
    return Error::New("Post \"" + url + "\": " + why);
  }
  if (!call.headers_ended) {
    return Error::New("Post \"" + url + "\": the connection closed before the answer's headers ended");
  }
  long status = 0;
  long connects = 0;
  api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  api.easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
  call.answer.status = static_cast<int>(status);
  call.answer.fresh_connection = connects > 0;
  return std::move(call.answer);
}

}  // namespace vesk::remote::detail
