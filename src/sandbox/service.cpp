/*
 * Answers the service side's HTTP requests. Every request is journaled first, then its SOAP body
 * parsed only to learn the operation, so a matching rule can replace the answer with a fault, a
 * status, an HTML page or a stall, or delay it. Answer then checks the precomputed Basic
 * credentials, the POST method, the service path and the operation, and runs the operation with a
 * Call that carries the state's data and desk, the API key and the store of pages made ahead.
 */
#include "sandbox/service.h"

#include <openssl/evp.h>

#include "sandbox/answers.h"

namespace vesk::sandbox {
namespace {

std::string BasicAuthorization(const Credentials& c) {
  const std::string plain = c.login + ":" + c.password;
  // Base64 of n bytes takes 4 * ceil(n / 3) characters, plus one for the terminating NUL
  // EVP_EncodeBlock writes; example: "ab:cd" is 5 bytes, giving 8 characters and a buffer of 9.
  std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  // The returned length leaves out the NUL, so the resize drops it.
  encoded.resize(static_cast<std::size_t>(n));
  return "Basic " + encoded;
}

// The scheme word is compared ignoring case, the credentials exactly.
bool Authorized(std::string_view header, std::string_view expected) {
  constexpr std::size_t kScheme = 6;  // "Basic "
  // The lengths are compared first, which keeps substr(0, 6) within both strings and refuses a
  // shorter header; "basic xyz" passes against "Basic xyz".
  return header.size() == expected.size() && EqualsIgnoringCase(header.substr(0, kScheme), expected.substr(0, kScheme)) &&
         header.substr(kScheme) == expected.substr(kScheme);
}

HttpReply Reply(int status, std::string_view content_type, std::string body) {
  HttpReply r;
  r.status = status;
  r.headers.emplace_back("Content-Type", content_type);
  r.body = std::move(body);
  return r;
}

HttpReply Soap(SoapReply s) { return Reply(s.status, kXmlContentType, std::move(s.body)); }

std::string HtmlPage(int status) {
  // The title reads "Service Unavailable" whatever the status is.
  const std::string title = std::to_string(status) + " Service Unavailable";
  return "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title +
         "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
}

}  // namespace

Service::Service(State& state, const Credentials& credentials, Operations operations)
    : state_(state),
      authorization_(BasicAuthorization(credentials)),
      api_key_(credentials.api_key),
      operations_(std::move(operations)) {}

HttpReply Service::Handle(const HttpRequest& request) {
  // Journaling comes before anything else, so rejected requests and requests hit by a rule also
  // show up in the journal.
  state_.journal().Add(request);
  const ParsedSoap soap = SoapRequest::Parse(request.body);
  // A body that does not parse gives an empty operation, which only rules without an operation can
  // match.
  const std::string_view operation = soap.ok() ? (*soap)->operation() : std::string_view{};
  const std::optional<Rule> rule = state_.rules().Take(request.Path(), operation);
  // Rules act before authorization, so an injected failure reaches even a client with wrong
  // credentials.
  if (rule) {
    switch (rule->action) {
      case Action::kFault:
        return Soap(FaultReply(rule->fault_code.empty() ? "Server" : rule->fault_code, rule->fault_string));
      case Action::kStatus:
        return Reply(rule->status, rule->content_type.empty() ? "text/plain; charset=utf-8" : rule->content_type,
                     rule->body);
      case Action::kHtml: {
        const int status = rule->status != 0 ? rule->status : 503;
        return Reply(status, "text/html", HtmlPage(status));
      }
      case Action::kStall: {
        HttpReply r;
        r.stall = std::chrono::seconds(rule->seconds);
        return r;
      }
      // A delay is not an answer of its own: it falls through to the normal answer below.
      case Action::kDelay:
        break;
    }
  }
  HttpReply r = Answer(request, soap);
  if (rule) r.delay = std::chrono::milliseconds(rule->milliseconds);  // only a delay gets here
  return r;
}

HttpReply Service::Answer(const HttpRequest& request, const ParsedSoap& soap) {
  // Credentials are checked before the method, so an unauthorized GET gets 401, not 405.
  if (!Authorized(request.Header("Authorization"), authorization_)) {
    HttpReply r = Reply(401, "text/plain; charset=utf-8", "Unauthorized\n");
    r.headers.emplace_back("WWW-Authenticate", "Basic realm=\"Vesk sandbox\"");
    return r;
  }
  if (request.method != "POST") {
    HttpReply r = Reply(405, "text/plain; charset=utf-8", "Method Not Allowed\n");
    r.headers.emplace_back("Allow", "POST");
    return r;
  }
  // The path is checked before the body, so an unknown path is reported even when the body is not
  // SOAP either.
  if (!operations_.Serves(request.Path())) return Soap(FaultReply("Client", "No service at " + std::string(request.Path())));
  if (!soap.ok()) return Soap(FaultReply("Client", soap.error().Text()));
  const SoapRequest& call = **soap;
  const Operation* op = operations_.Find(request.Path(), call.operation());
  if (op == nullptr) return Soap(FaultReply("Client", "Unknown operation " + std::string(call.operation())));
  // The empty shaping means answers here are never bent, so list pages always go through the store
  // of pages made ahead; being static, it outlives every call.
  static const Shaping kStraight;
  return Soap((*op)(Call{state_.data(), call, api_key_, ahead_, state_.desk(), kStraight}));
}

}  // namespace vesk::sandbox
