#include "application/usecase/fault.h"

#include "models/meta.h"
#include "xml/decode.h"

namespace vesk::application {
namespace {

struct Fault {
  std::string Code;
  std::string String;
};
constexpr auto describe(meta::Tag<Fault>) {
  return meta::record<Fault>("Fault", meta::field("Code", &Fault::Code, "Body>Fault>faultcode"),
                             meta::field("String", &Fault::String, "Body>Fault>faultstring"));
}

}  // namespace

std::string FaultText(std::string_view body) {
  Fault f;
  if (xml::DecodeEnvelope(body, f) || (f.Code.empty() && f.String.empty())) return "";
  return ": SOAP fault " + f.Code + ": " + f.String;
}

}  // namespace vesk::application
