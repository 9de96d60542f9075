/*
 * Turns each HTTP request into an HttpReply: it journals the request, parses it as SOAP, lets the
 * rules for its path and operation make their record changes, and then either acts out the
 * transport rule that was taken or passes the request to Answer. Answer checks credentials,
 * method, path, the SOAP parse and the operation in that order, each failure giving its own reply,
 * and calls the operation with the shaping merged from the rules.
 */
#include "sandbox/service.h"

#include <openssl/evp.h>

#include <iostream>

#include "sandbox/answers.h"
#include "sandbox/edits.h"

namespace vesk::sandbox {
namespace {

std::string BasicAuthorization(const Credentials& c) {
  const std::string plain = c.login + ":" + c.password;
  // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes plus a terminating NUL
  // and returns the count without it: "ab:cd" (5 bytes) gets a buffer of 9 and a length of 8.
  std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  encoded.resize(static_cast<std::size_t>(n));
  return "Basic " + encoded;
}

// The scheme word is compared ignoring case, the credentials exactly.
bool Authorized(std::string_view header, std::string_view expected) {
  constexpr std::size_t kScheme = 6;  // "Basic "
  // The size check comes first, so both parts compare pieces of equal length: "basic " with the
  // right credentials passes, while a different scheme or different credentials fail.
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
  // Journalled before anything else, so even requests that are stalled, cut or refused are
  // recorded.
  state_.journal().Add(request);
  const ParsedSoap soap = SoapRequest::Parse(request.body);
  // A body that is not SOAP takes an empty operation, so only rules that name no operation can
  // match it.
  const std::string_view operation = soap.ok() ? (*soap)->operation() : std::string_view{};
  const Taken taken = state_.rules().Take(request.Path(), operation);
  for (const RecordEdit& edit : taken.edits) {
    // The rule was checked when added; the record may have gone since
    // (a smaller size), which leaves nothing to change.
    if (Result<MadeVersion> made = MakeEdit(state_, edit); !made.ok()) {
      std::cerr << "vesk-sandbox: change rule: " << made.error().Text() << "\n";
    }
  }
  // Edits are made before the transport rule is acted on, so a faulted request still changes its
  // record.
  if (!taken.transport) return Answer(request, soap, taken.shaping);
  const Rule& rule = *taken.transport;
  HttpReply r;
  switch (rule.action) {
    // The fault, quote, status and HTML rules answer without the credential check in Answer, so
    // they reach clients without valid credentials too; delay and trickle go through Answer.
    case Action::kFault: {
      SoapReply fault = FaultReply(rule.fault_code.empty() ? "Server" : rule.fault_code, rule.fault_string);
      if (rule.status != 0) fault.status = rule.status;
      return Soap(std::move(fault));
    }
    case Action::kQuote: {
      SoapReply fault = FaultReply("Client", request.body);
      if (rule.status != 0) fault.status = rule.status;
      return Soap(std::move(fault));
    }
    case Action::kStatus:
      return Reply(rule.status, rule.content_type.empty() ? "text/plain; charset=utf-8" : rule.content_type,
                   rule.body);
    case Action::kHtml: {
      const int status = rule.status != 0 ? rule.status : 503;
      return Reply(status, "text/html", HtmlPage(status));
    }
    case Action::kStall:
      // A seconds of 0 becomes the server's longest stall.
      r.stall = std::chrono::seconds(rule.seconds);
      return r;
    case Action::kEndless:
      // Announced bytes of 0 ask the server for a chunked body.
      r.endless = static_cast<uint64_t>(rule.announced);
      r.headers.emplace_back("Content-Type", kXmlContentType);
      return r;
    case Action::kCut:
      r.cut = true;
      return r;
    case Action::kDelay:
      r = Answer(request, soap, taken.shaping);
      r.delay = std::chrono::milliseconds(rule.milliseconds);
      return r;
    case Action::kTrickle:
      r = Answer(request, soap, taken.shaping);
      r.trickle = std::chrono::milliseconds(rule.milliseconds);
      return r;
    default:  // shaping and change rules are never a transport rule
      return Answer(request, soap, taken.shaping);
  }
}

HttpReply Service::Answer(const HttpRequest& request, const ParsedSoap& soap, const Shaping& shaping) {
  // Credentials come first, so a request without them gets 401 whatever its method or path.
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
  if (!operations_.Serves(request.Path())) return Soap(FaultReply("Client", "No service at " + std::string(request.Path())));
  if (!soap.ok()) return Soap(FaultReply("Client", soap.error().Text()));
  const SoapRequest& call = **soap;
  const Operation* op = operations_.Find(request.Path(), call.operation());
  if (op == nullptr) return Soap(FaultReply("Client", "Unknown operation " + std::string(call.operation())));
  // The operation writes its time values in the shaping's form itself.
  return Soap((*op)(Call{state_.data(), call, api_key_, ahead_, state_.desk(), shaping}));
}

}  // namespace vesk::sandbox
