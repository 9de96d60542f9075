/*
 * Builds SOAP 1.1 answer texts by appending strings: the XML declaration, an Envelope with
 * namespace declarations, then a Body. A caller takes an answer's start, appends its own content,
 * then appends the matching end. The registry and application heads are each built once into a
 * function-local static, and every answer starts from a copy of one of them.
 */
#include "sandbox/answers.h"

#include "sandbox/protocol.h"
#include "sandbox/xml_out.h"

namespace vesk::sandbox {
namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view kBodyEnd = "</soap:Body></soap:Envelope>";

// Leaves the Envelope start tag unclosed, so callers can add xmlns attributes before writing its
// '>'.
std::string EnvelopeOpening() {
  std::string out(kDeclaration);
  return out.append("<soap:Envelope xmlns:soap=\"").append(wire::kSoapEnvelope).append("\"");
}

const std::string& RegistryHead() {
  // Initialised on the first call only; later calls reuse the same string.
  static const std::string head = [] {
    namespace schema = wire::schema;
    return EnvelopeOpening() + wire::SchemaXmlns("ws", schema::kRegistryService) +
           wire::SchemaXmlns("dt", schema::kDictionary) + wire::SchemaXmlns("bs", schema::kBase) +
           "><soap:Header/><soap:Body>";
  }();
  return head;
}

}  // namespace

std::string RegistryAnswerStart(std::string_view response) {
  std::string out = RegistryHead();
  // The caller must pass the same response name to AppendRegistryAnswerEnd, or the ws: element
  // will not close under its own name.
  return out.append("<ws:").append(response).append(">");
}

void AppendRegistryAnswerEnd(std::string_view response, std::string& out) {
  out.append("</ws:").append(response).append(">").append(kBodyEnd);
}

std::string EmptyRegistryAnswer(std::string_view response) {
  std::string out = RegistryAnswerStart(response);
  AppendRegistryAnswerEnd(response, out);
  return out;
}

std::string ApplicationAnswerStart() {
  static const std::string head = [] {
    namespace schema = wire::schema;
    return EnvelopeOpening() + wire::SchemaXmlns("apldef", schema::kApplicationService) +
           wire::SchemaXmlns("apl", schema::kApplication) + wire::SchemaXmlns("bs", schema::kBase) +
           wire::SchemaXmlns("dt", schema::kDictionary) + wire::SchemaXmlns("vesk", schema::kVeskApplications) +
           wire::SchemaXmlns("vd", schema::kVetDocument) + "><soap:Body>";
  }();
  return head;
}

void AppendApplicationAnswerEnd(std::string& out) { out.append(kBodyEnd); }

std::string Fault(std::string_view code, std::string_view text) {
  // Faults reuse the registry head, so they declare the ws, dt and bs namespaces. Code is appended
  // as given after "soap:", while text is escaped.
  std::string out = RegistryHead();
  out.append("<soap:Fault><faultcode>soap:").append(code).append("</faultcode><faultstring>");
  AppendEscaped(out, text);
  out.append("</faultstring></soap:Fault>").append(kBodyEnd);
  return out;
}

}  // namespace vesk::sandbox
