/*
 * Tests that Bind fills a record from a POST body according to its Content-Type. JSON, XML and
 * URL-encoded form bodies are accepted, and each must fill the same fields. The tests also cover
 * converting form values by field type, and the errors for empty bodies, unsupported types and
 * bodies that cannot be read.
 */
#include "rest/bind.h"

#include <gtest/gtest.h>

#include "models/application.h"
#include "models/runlevel.h"

namespace vesk::rest {
namespace {

// An empty type adds no Content-Type header, to test a request without one.
http::Request Body(std::string type, std::string body) {
  http::Request r;
  r.method = "POST";
  if (!type.empty()) r.headers.emplace_back("Content-Type", std::move(type));
  r.body = std::move(body);
  return r;
}

TEST(Bind, EachContentTypeFillsTheSameRecord) {
  struct Case {
    std::string type;
    std::string body;
  } cases[] = {
      {"application/json; charset=UTF-8", R"({"catalogcount":120,"VetInspectionResult":"MISMATCH","ExpiryDateAsFirstDate":true})"},
      {"Application/XML", "<RunLevelSettings><CatalogCount>120</CatalogCount>"
                          "<VetInspectionResult>MISMATCH</VetInspectionResult>"
                          "<ExpiryDateAsFirstDate>true</ExpiryDateAsFirstDate></RunLevelSettings>"},
      {"text/xml", "<s><CatalogCount> 120 </CatalogCount><VetInspectionResult>MISMATCH</VetInspectionResult>"
                   "<ExpiryDateAsFirstDate>1</ExpiryDateAsFirstDate></s>"},
      {"application/x-www-form-urlencoded", "catalogcount=120&VetInspectionResult=MIS%4DATCH&ExpiryDateAsFirstDate=true"},
  };
  // "text/xml" with " 120 " and "1" shows that surrounding spaces are trimmed and 1 is read as
  // true.
  for (const Case& c : cases) {
    models::RunLevelSettings s;
    Error err = Bind(Body(c.type, c.body), s);
    ASSERT_TRUE(err.ok()) << c.type << ": " << err.Text();
    EXPECT_EQ(s.CatalogCount, 120) << c.type;
    EXPECT_EQ(s.VetInspectionResult, "MISMATCH") << c.type;
    EXPECT_TRUE(s.ExpiryDateAsFirstDate) << c.type;
    // Fields absent from the body stay at zero.
    EXPECT_EQ(s.WorkerPause, 0) << c.type;
  }
}

TEST(Bind, FormValuesAreConvertedByFieldType) {
  models::Application a;
  ASSERT_TRUE(Bind(Body("application/x-www-form-urlencoded",
                        "Id=a+1&Attempts=-3&IssueDate=2020-03-05T14%3A07%3A09%2B03%3A00&Unknown=x"),
                   a)
                  .ok());
  // A "+" in a form value decodes to a space, and the unknown field is ignored.
  EXPECT_EQ(a.Id, "a 1");
  EXPECT_EQ(a.Attempts, -3);
  // The time is read after percent-decoding and keeps its +03:00 offset.
  EXPECT_EQ(a.IssueDate.String(), "2020-03-05T14:07:09+03:00");
  models::Application bad;
  EXPECT_EQ(Bind(Body("application/x-www-form-urlencoded", "Attempts=three"), bad).Text(),
            "form field Attempts: \"three\" is not a 32-bit integer");
  // "%zz" is not a valid escape, so binding fails.
  EXPECT_FALSE(Bind(Body("application/x-www-form-urlencoded", "Id=%zz"), bad).ok());
}

TEST(Bind, UnreadableBodies) {
  models::RunLevelSettings s;
  // An empty body is refused before the content type is considered.
  EXPECT_EQ(Bind(Body("application/json", ""), s).Text(), "request body is empty");
  EXPECT_NE(Bind(Body("text/plain", "x"), s).Text().find("unsupported media type \"text/plain\""), std::string::npos);
  EXPECT_NE(Bind(Body("", "{}"), s).Text().find("unsupported media type"), std::string::npos);
  EXPECT_FALSE(Bind(Body("application/json", "{\"CatalogCount\":\"x\"}"), s).ok());
  // Mismatched XML tags fail to parse.
  EXPECT_FALSE(Bind(Body("application/xml", "<a><b></a>"), s).ok());
  std::vector<std::string> list;
  // A vector binds from a JSON array, but the XML case below is refused as an unsupported media
  // type.
  EXPECT_TRUE(Bind(Body("application/json", R"(["u1","u2"])"), list).ok());
  EXPECT_EQ(list, (std::vector<std::string>{"u1", "u2"}));
  EXPECT_NE(Bind(Body("application/xml", "<a/>"), list).Text().find("unsupported media type"), std::string::npos);
}

}  // namespace
}  // namespace vesk::rest
