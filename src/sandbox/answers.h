// The texts of the sandbox's SOAP answers: namespaced SOAP 1.1 envelopes with
// one response element in the Body, records written as the service writes
// them, and faults.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "nxml/nxml.h"

namespace vesk::sandbox {

inline constexpr std::string_view kXmlContentType = "text/xml;charset=UTF-8";

// The namespace prefix of an element of a record: the base schema's for
// the versioning fields every catalog record has, the dictionary's for the rest.
std::string_view RecordPrefix(std::string_view local);

// The beginning of an answer, up to the opening registry response element
// `response`, and its end from the closing one on.
std::string EnvelopeStart(std::string_view response);
void AppendEnvelopeEnd(std::string_view response, std::string& out);

// The answer holding v as the element `root` inside `response`; records are
// written in place after the envelope's start, without a copy of the page.
template <class T>
Result<std::string> Envelope(std::string_view response, const T& v, std::string_view root) {
  Result<std::string> out = nxml::MarshalServiceXML(v, root, &RecordPrefix, EnvelopeStart(response));
  if (out.ok()) AppendEnvelopeEnd(response, *out);
  return out;
}

// The answer with an empty `response`.
std::string EmptyEnvelope(std::string_view response);

// A SOAP fault; code is "Client" or "Server".
std::string Fault(std::string_view code, std::string_view text);

}  // namespace vesk::sandbox
