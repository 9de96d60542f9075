// Operations of the sandbox called in-process by the tests, and their
// answers read with the gateway's decoder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "sandbox/operations.h"
#include "xml/decode.h"

namespace vesk::sandbox::testing {

// The answer of the operation registered for `body`'s operation element on
// `path`, called in-process.
inline SoapReply AnswerOf(const Operations& ops, std::string_view path, const std::string& body,
                          std::shared_ptr<const Dataset> data, std::string_view api_key, ReadAhead& ahead, Desk& desk,
                          const Shaping& shaping) {
  Result<std::shared_ptr<const SoapRequest>> soap = SoapRequest::Parse(body);
  EXPECT_TRUE(soap.ok()) << soap.error().Text();
  const Operation* op = ops.Find(path, (*soap)->operation());
  EXPECT_NE(op, nullptr) << path << " " << (*soap)->operation();
  return (*op)(Call{std::move(data), **soap, api_key, ahead, desk, shaping});
}

// A change time before every change of the generated data.
inline constexpr std::string_view kLongAgo = "2000-01-01T00:00:00+03:00";

// The number of records of a decoded list page.
template <class Page>
std::size_t Size(const Page& p) {
  return p.Items ? p.Items->size() : 0;
}

// A 200 answer read with the gateway's decoder into A.
template <class A>
A DecodeAnswer(const SoapReply& reply) {
  EXPECT_EQ(reply.status, 200) << reply.body.substr(0, 2000);
  A answer;
  Error err = xml::DecodeEnvelope(reply.body, answer);
  EXPECT_TRUE(err.ok()) << err.Text();
  return answer;
}

}  // namespace vesk::sandbox::testing
