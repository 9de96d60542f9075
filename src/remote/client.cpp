#include "remote/client.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "config/params.h"
#include "remote/curl_api.h"
#include "remote/transfer.h"

namespace vesk::remote {

Limits Limits::Of(const config::Deployment& deployment) {
  Limits limits;
  limits.deadline = deployment.remote_call_timeout;
  limits.max_answer_bytes = deployment.max_remote_answer_bytes;
  return limits;
}

Options Options::FromSettings(const Limits& limits) {
  const config::Params& s = config::Settings();
  const char* bundle = std::getenv("SSL_CERT_FILE");
  return Options{{s.AuthLogin, s.AuthPassword}, bundle != nullptr ? bundle : "", limits};
}

namespace {

// A handle from libcurl, loaded at the first; null when it cannot be loaded,
// which the call then reports.
CURL* NewHandle() {
  Result<const detail::CurlApi*> api = detail::Curl();
  return api.ok() ? (*api)->easy_init() : nullptr;
}

void FreeHandle(CURL* curl) {
  if (curl != nullptr) (*detail::Curl())->easy_cleanup(curl);
}

}  // namespace

struct Client::Handle {
  CURL* curl;
  Options options;
  ~Handle() { FreeHandle(curl); }
};

Client::Client(Options options) { handle_.reset(new Handle{NewHandle(), std::move(options)}); }

Client::~Client() = default;

Result<Answer> Client::Post(const std::string& url, std::string_view body) {
  return detail::Observed(url, body, [&] {
    return detail::Perform(handle_->curl, nullptr, detail::Form::kReference, url, body, handle_->options);
  });
}

namespace {

// The pool: a connection cache shared by every application call, each
// kind of shared data under a lock of its own.
class Pool {
 public:
  explicit Pool(const detail::CurlApi& api) : share_(api.share_init()) {
    api.share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    api.share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock);
    api.share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock);
    api.share_setopt(share_, CURLSHOPT_USERDATA, this);
  }
  // Lives until the process ends: workers may still be calling at exit.
  CURLSH* share() const { return share_; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* p) {
    static_cast<Pool*>(p)->locks_[data].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* p) { static_cast<Pool*>(p)->locks_[data].unlock(); }

  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

// Once libcurl is loaded.
Pool& SharedPool(const detail::CurlApi& api) {
  static Pool* pool = new Pool(api);
  return *pool;
}

}  // namespace

Result<Answer> PostApplication(const std::string& url, std::string_view body, const Options& options) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(NewHandle(), &FreeHandle);
  CURLSH* share = curl ? SharedPool(**detail::Curl()).share() : nullptr;
  return detail::Observed(
      url, body, [&] { return detail::Perform(curl.get(), share, detail::Form::kApplication, url, body, options); });
}

}  // namespace vesk::remote
