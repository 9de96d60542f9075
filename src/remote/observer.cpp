/*
 * Holds the process-wide call observer and reports each call to it. Observed reads the observer
 * before the call and times the call. It then passes the service and operation names that
 * ServiceOf and OperationOf cut out of the URL and the envelope. Both names are views into their
 * inputs, so they live only as long as the URL and the body.
 */
#include "remote/observer.h"

#include <atomic>

#include "remote/client.h"
#include "remote/transfer.h"

namespace vesk::remote {
namespace {

std::atomic<CallObserver*> installed{nullptr};

}  // namespace

// Release pairs with the acquire in Observed, so a call that sees the new observer also sees what
// was set up before it was installed.
void Observe(CallObserver* observer) { installed.store(observer, std::memory_order_release); }

std::string_view ServiceOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  // Searching past "://" keeps the host's slashes out; without a scheme the first slash begins the
  // path.
  const std::size_t path = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  if (path == std::string_view::npos) return {};
  url = url.substr(path);
  url = url.substr(0, url.find_first_of("?#"));
  // The path always starts with a slash, so rfind finds one: "/a/Svc?x=1" gives "/a/Svc" and then
  // "Svc".
  return url.substr(url.rfind('/') + 1);
}

std::string_view OperationOf(std::string_view envelope) {
  // The Body's start tag, with or without a prefix.
  std::size_t at = 0;
  for (;;) {
    at = envelope.find("Body", at);
    if (at == std::string_view::npos) return {};
    // "Body" must follow '<' or a prefix's colon and be followed by '>' or a space, so
    // "<soap:Body>" matches and "<BodyPart>" does not.
    const bool opens = at > 0 && (envelope[at - 1] == '<' || envelope[at - 1] == ':');
    at += 4;
    if (opens && at < envelope.size() && (envelope[at] == '>' || envelope[at] == ' ')) break;
  }
  at = envelope.find('>', at);
  if (at == std::string_view::npos) return {};
  at = envelope.find('<', at);
  if (at == std::string_view::npos) return {};
  std::string_view name = envelope.substr(at + 1);
  name = name.substr(0, name.find_first_of(" \t\r\n/>"));
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

namespace detail {

Result<Answer> Observed(const std::string& url, std::string_view body, const std::function<Result<Answer>()>& call) {
  // Read before the call, so an observer installed while it runs is not told of it.
  CallObserver* observer = installed.load(std::memory_order_acquire);
  const auto start = std::chrono::steady_clock::now();
  Result<Answer> answer = call();
  if (observer != nullptr) {
    observer->Called(ServiceOf(url), OperationOf(body), answer.ok() ? answer->status : 0,
                     std::chrono::steady_clock::now() - start);
  }
  return answer;
}

}  // namespace detail
}  // namespace vesk::remote
