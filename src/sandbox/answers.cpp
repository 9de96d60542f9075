#include "sandbox/answers.h"

#include <array>
#include <cstdint>

#include "config/schemas.h"

namespace vesk::sandbox {
namespace {


// The versioning fields of the base schema; every other record element is
// the dictionary's.
constexpr std::array<std::string_view, 9> kBaseElements = {"uuid",   "guid",       "active",     "last",    "status",
                                                           "createDate", "updateDate", "previous", "next"};
// Written for every element twice: the lengths of the base names sort out
// most others without a comparison.
constexpr uint32_t kBaseLengths = [] {
  uint32_t mask = 0;
  for (std::string_view n : kBaseElements) mask |= uint32_t{1} << n.size();
  return mask;
}();

const std::string& EnvelopeHead() {
  static const std::string start = [] {
    using config::SchemaURI, config::Xmlns;
    namespace schema = config::schema;
    return R"(<?xml version="1.0" encoding="UTF-8"?><soap:Envelope)" + Xmlns("soap", config::kSoapEnvelopeNamespace) +
           Xmlns("ws", SchemaURI(schema::kRegistryService)) + Xmlns("dt", SchemaURI(schema::kDictionary)) +
           Xmlns("bs", SchemaURI(schema::kBase)) + "><soap:Header/><soap:Body>";
  }();
  return start;
}

constexpr std::string_view kEnvelopeEnd = "</soap:Body></soap:Envelope>";

// Markup characters of a fault text, which comes from a request or the control interface.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
}

}  // namespace

std::string_view RecordPrefix(std::string_view local) {
  if (local.size() >= 32 || (kBaseLengths & (uint32_t{1} << local.size())) == 0) return "dt:";
  for (std::string_view base : kBaseElements) {
    if (local == base) return "bs:";
  }
  return "dt:";
}

std::string EnvelopeStart(std::string_view response) {
  std::string out = EnvelopeHead();
  out.append("<ws:").append(response).append(">");
  return out;
}

void AppendEnvelopeEnd(std::string_view response, std::string& out) {
  out.append("</ws:").append(response).append(">").append(kEnvelopeEnd);
}

std::string EmptyEnvelope(std::string_view response) {
  std::string out = EnvelopeStart(response);
  AppendEnvelopeEnd(response, out);
  return out;
}

std::string Fault(std::string_view code, std::string_view text) {
  std::string out = EnvelopeHead();
  out.append("<soap:Fault><faultcode>soap:").append(code).append("</faultcode><faultstring>");
  AppendEscaped(out, text);
  out.append("</faultstring></soap:Fault>").append(kEnvelopeEnd);
  return out;
}

}  // namespace vesk::sandbox
