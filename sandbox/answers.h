// The texts of the sandbox's SOAP answers: namespaced SOAP 1.1 envelopes
// with one response element in the Body, and faults. The records inside are
// written by the callers (catalog_xml.h, document_xml.h) through an XmlOut
// on the answer being built.
#pragma once

#include <string>
#include <string_view>

namespace vesk::sandbox {

inline constexpr std::string_view kXmlContentType = "text/xml;charset=UTF-8";

// A registry answer (catalogs, activity locations): its beginning up to and
// including the opening response element `response`, and its end from the
// closing one on.
std::string RegistryAnswerStart(std::string_view response);
void AppendRegistryAnswerEnd(std::string_view response, std::string& out);
// The answer with an empty `response`.
std::string EmptyRegistryAnswer(std::string_view response);

// An application management answer: the envelope with its namespaces up to
// the opened Body, and from the closing Body on.
std::string ApplicationAnswerStart();
void AppendApplicationAnswerEnd(std::string& out);

// A SOAP fault; code is "Client" or "Server".
std::string Fault(std::string_view code, std::string_view text);

}  // namespace vesk::sandbox
