/*
 * Builds the two SOAP envelopes and moves the API key into and out of texts. Open and Close write
 * the envelope, an empty header and the body around each request element, and each builder appends
 * its element line by line between them. WithApiKey is applied to a stored envelope just before it
 * is sent, and WithoutApiKey to every answer before it is stored, so the store holds only the
 * mask.
 */
#include "application/usecase/envelopes.h"

#include "config/schemas.h"
#include "nxml/escape.h"

namespace vesk::application {
namespace {

namespace schema = config::schema;
using config::SchemaURI;
using config::Xmlns;

// Both envelopes open and close alike, one element per line; `indent` is the
// indentation of one nesting level.
std::string Open(std::string_view declarations, std::string_view indent) {
  return "\n<SOAP-ENV:Envelope" + Xmlns("SOAP-ENV", config::kSoapEnvelopeNamespace) + std::string(declarations) +
         ">\n" + std::string(indent) + "<SOAP-ENV:Header />\n" + std::string(indent) + "<SOAP-ENV:Body>\n";
}

std::string Close(std::string_view indent) { return std::string(indent) + "</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n"; }

}  // namespace

std::string SubmissionEnvelope(const models::Application& a) {
  // Built once, on the first call: the namespace declarations are the same for every application.
  static const std::string declarations =
      Xmlns("apl", SchemaURI(schema::kApplication)) + Xmlns("apldef", SchemaURI(schema::kApplicationService)) +
      Xmlns("bs", SchemaURI(schema::kBase)) + Xmlns("dt", SchemaURI(schema::kDictionary)) +
      Xmlns("vesk", SchemaURI(schema::kVeskApplications)) + Xmlns("vd", SchemaURI(schema::kVetDocument));
  constexpr std::string_view l1 = "   ", l2 = "      ", l3 = "         ", l4 = "            ";
  std::string out = Open(declarations, l1);
  out.append(l2).append("<apldef:submitApplicationRequest>\n");
  // For an application made by Build, ApiKey is the mask, so the stored envelope carries the mask
  // and WithApiKey puts the configured key in later.
  out.append(l3).append("<apldef:apiKey>").append(nxml::Escaped(a.ApiKey)).append("</apldef:apiKey>\n");
  out.append(l3).append("<apl:application>\n");
  out.append(l4).append("<apl:serviceId>").append(nxml::Escaped(a.ServiceId)).append("</apl:serviceId>\n");
  out.append(l4).append("<apl:issuerId>").append(nxml::Escaped(a.IssuerId)).append("</apl:issuerId>\n");
  out.append(l4).append("<apl:issueDate>").append(a.IssueDate.String()).append("</apl:issueDate>\n");
  out.append(l4).append("<apl:data>").append(a.DataRawXML).append("</apl:data>\n");
  out.append(l3).append("</apl:application>\n");
  out.append(l2).append("</apldef:submitApplicationRequest>\n");
  return out + Close(l1);
}

std::string ResultRequestEnvelope(std::string_view api_key, std::string_view issuer_id,
                                  std::string_view application_id) {
  static const std::string declarations = Xmlns("ws", SchemaURI(schema::kApplicationService));
  // With empty indentation, every element of the result request starts at the beginning of its
  // line.
  std::string out = Open(declarations, "");
  out.append("<ws:receiveApplicationResultRequest>\n");
  out.append("<ws:apiKey>").append(nxml::Escaped(api_key)).append("</ws:apiKey>\n");
  out.append("<ws:issuerId>").append(nxml::Escaped(issuer_id)).append("</ws:issuerId>\n");
  out.append("<ws:applicationId>").append(nxml::Escaped(application_id)).append("</ws:applicationId>\n");
  out.append("</ws:receiveApplicationResultRequest>\n");
  return out + Close("");
}

std::string WithApiKey(std::string_view text, std::string_view api_key) {
  const std::string key = nxml::Escaped(api_key);
  std::string out;
  out.reserve(text.size() + key.size());
  for (size_t from = 0;;) {
    const size_t at = text.find(models::kApiKeyMask, from);
    // When no mask is left, at is npos and at - from is still larger than what remains, so substr
    // takes the rest of the text before the return.
    out.append(text.substr(from, at - from));
    if (at == std::string_view::npos) return out;
    out.append(key);
    from = at + models::kApiKeyMask.size();
  }
}

std::string WithoutApiKey(std::string text, std::string_view api_key) {
  // An empty key would be found at every position, so the text is returned as it is.
  if (api_key.empty()) return text;
  const std::string sent = nxml::Escaped(api_key);
  // The longest form first: a shorter one may lie inside it.
  for (const std::string& key : {nxml::Escaped(sent), sent, std::string(api_key)}) {
    // The search resumes past the mask just written, so the mask is never searched again. For a
    // key with nothing to escape, the three forms are equal and only the first pass replaces
    // anything.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + models::kApiKeyMask.size())) {
      text.replace(at, key.size(), models::kApiKeyMask);
    }
  }
  return text;
}

}  // namespace vesk::application
