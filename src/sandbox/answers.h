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

// The registry response element named `response` around content that
// RecordXml wrote (or nothing).
std::string Envelope(std::string_view response, std::string_view content);

// A SOAP fault; code is "Client" or "Server".
std::string Fault(std::string_view code, std::string_view text);

// The element `root` holding v.
template <class T>
Result<std::string> RecordXml(const T& v, std::string_view root) {
  return nxml::MarshalServiceXML(v, root, &RecordPrefix);
}

}  // namespace vesk::sandbox
