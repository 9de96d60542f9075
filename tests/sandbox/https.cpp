#include "sandbox/https.h"

namespace vesk::sandbox::testing {
namespace {

size_t Append(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

struct Body {
  std::string* text;
  std::size_t limit;
};

size_t AppendBody(char* data, size_t size, size_t n, void* out) {
  Body& body = *static_cast<Body*>(out);
  if (body.text->size() >= body.limit) return 0;
  return Append(data, size, n, body.text);
}

int Progress(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return abort != nullptr && static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

}  // namespace

bool Exchange::HasHeader(std::string_view line_start) const {
  return headers.find("\r\n" + std::string(line_start)) != std::string::npos;
}

HttpsClient::HttpsClient(std::string ca) : curl_(curl_easy_init()), ca_(std::move(ca)) {}

HttpsClient::~HttpsClient() { curl_easy_cleanup(curl_); }

Exchange HttpsClient::Post(const std::string& url, std::string_view body, const Credentials* credentials,
                           const std::atomic<bool>* abort) {
  Exchange x;
  curl_easy_reset(curl_);
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  if (!ca_.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, ca_.c_str());
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  if (credentials != nullptr) {
    curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl_, CURLOPT_USERNAME, credentials->login.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, credentials->password.c_str());
  }
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
  Body sink{&x.body, body_limit_};
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Append);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &x.headers);
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, abort);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 60L);  // a broken sandbox fails the test instead of hanging it
  x.code = curl_easy_perform(curl_);
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &x.status);
  curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &x.new_connections);
  curl_slist_free_all(headers);
  return x;
}

}  // namespace vesk::sandbox::testing
