// The two envelopes of an application: the submission, which wraps the
// operation's request data, and the request for its result. Both carry the
// API key mask; WithApiKey puts the configured key in its place only in the
// bytes that are sent.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "models/application.h"
#include "xml/decode.h"

namespace vesk::application {

// The submission of `a`: its ApiKey, ServiceId, IssuerId and IssueDate, with
// DataRawXML inserted unchanged as the XML content of apl:data. The issuer id
// comes from the command line and is escaped.
std::string SubmissionEnvelope(const models::Application& a);

// The result request; the issuer id and the remote application id are escaped.
std::string ResultRequestEnvelope(std::string_view api_key, std::string_view issuer_id,
                                  std::string_view application_id);

// `text` with every occurrence of the mask replaced by the escaped key.
std::string WithApiKey(std::string_view text, std::string_view api_key);

// `text` with the mask in place of every occurrence of the key as it may
// come back from the remote service: as configured, as sent (escaped), and
// as a refusal quoting the request writes it (escaped once more). Every
// answer is masked so before it is stored.
std::string WithoutApiKey(std::string text, std::string_view api_key);

// The answer of either call read from its envelope: models::Envelope for a
// submission, models::Response for a result.
template <class Answer>
Result<Answer> UnmarshallResponse(std::string_view body) {
  Answer answer;
  if (Error err = xml::DecodeEnvelope(body, answer)) return err;
  return answer;
}

}  // namespace vesk::application
