#include "remote/client.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "config/params.h"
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

struct Client::Handle {
  CURL* curl;
  Options options;
  ~Handle() { curl_easy_cleanup(curl); }
};

Client::Client(Options options) {
  detail::InitOnce();
  handle_.reset(new Handle{curl_easy_init(), std::move(options)});
}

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
  Pool() : share_(curl_share_init()) {
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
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

Pool& SharedPool() {
  static Pool* pool = [] {
    detail::InitOnce();
    return new Pool();
  }();
  return *pool;
}

}  // namespace

Result<Answer> PostApplication(const std::string& url, std::string_view body, const Options& options) {
  CURLSH* share = SharedPool().share();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  return detail::Observed(
      url, body, [&] { return detail::Perform(curl.get(), share, detail::Form::kApplication, url, body, options); });
}

}  // namespace vesk::remote
