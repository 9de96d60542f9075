// The HTTPS side: every request is journalled, then the injected rules that
// match it make their record changes, and a matching transport rule decides
// its fate; otherwise it needs the expected basic credentials and is
// answered by the operation its path and operation element name, bent as
// the matching shaping rules ask.
#pragma once

#include <string>

#include "sandbox/http.h"
#include "sandbox/operations.h"
#include "sandbox/state.h"

namespace vesk::sandbox {

struct Credentials {
  std::string login;
  std::string password;
  std::string api_key;  // not HTTP: application requests carry it in their body
};

class Service {
 public:
  Service(State& state, const Credentials& credentials, Operations operations);

  HttpReply Handle(const HttpRequest& request);

 private:
  using ParsedSoap = Result<std::shared_ptr<const SoapRequest>>;
  // The answer when no transport rule applies, bent as the shaping rules ask.
  HttpReply Answer(const HttpRequest& request, const ParsedSoap& soap, const Shaping& shaping);

  State& state_;
  std::string authorization_;  // the Authorization header's expected value
  std::string api_key_;
  Operations operations_;
  ReadAhead ahead_;
};

}  // namespace vesk::sandbox
