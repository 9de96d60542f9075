// What an operation answers: a SOAP envelope and the HTTP status it goes with.
#pragma once

#include <string>

namespace vesk::sandbox {

struct SoapReply {
  int status = 200;
  std::string body;  // a SOAP envelope
};

}  // namespace vesk::sandbox
