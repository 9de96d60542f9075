// The namespaces of the remote service's messages: SOAP 1.1's envelope and
// the paths of the service's schemas, which SchemaURI turns into namespace
// URIs on the deployment's schema host. Each is stated here once, for the
// gateway's envelopes and the sandbox's answers alike.
#pragma once

#include <string>
#include <string_view>

namespace vesk::config {

inline constexpr std::string_view kSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

namespace schema {
inline constexpr std::string_view kBase = "/schema/cdm/base";
inline constexpr std::string_view kDictionary = "/schema/cdm/dictionary/v2";
inline constexpr std::string_view kRegistryService = "/schema/cdm/registry/ws-definitions/v2";
inline constexpr std::string_view kApplication = "/schema/cdm/application";
inline constexpr std::string_view kApplicationService = "/schema/cdm/application/ws-definitions";
inline constexpr std::string_view kVeskApplications = "/schema/cdm/vesk/g2b/applications/v2";
inline constexpr std::string_view kVetDocument = "/schema/cdm/vesk/vet-document/v2";
}  // namespace schema

// "http://<schema host><path>", the form of every namespace URI of the
// remote service's schemas.
std::string SchemaURI(std::string_view path);

// ` xmlns:<prefix>="<uri>"`: one namespace declaration, blank first.
std::string Xmlns(std::string_view prefix, std::string_view uri);

}  // namespace vesk::config
