// Catalog list answers: the envelope check, fault and error pages, the
// enterprise page shape, a full 1000-entry page and concurrent decoding.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "catalog/answers.h"
#include "models/catalog.h"
#include "xml/compare.h"
#include "xml/decode.h"
#include "xml/pages.h"

namespace vesk::xml {
namespace {

using testing::EnterpriseListAnswer;
using testing::EnterprisePage;
using testing::ExpectedEnterprise;
using testing::ExpectSame;

// A minimal described record: its one field's XML path names the elements from Body down to the
// list, separated by >, so DecodeEnvelope fills it from that element below the envelope root.
struct BusinessEntityListAnswer {
  catalog::BusinessEntitiesList List;
};
constexpr auto describe(meta::Tag<BusinessEntityListAnswer>) {
  return meta::record<BusinessEntityListAnswer>(
      "BusinessEntityListAnswer",
      meta::field("List", &BusinessEntityListAnswer::List, "Body>getBusinessEntityListResponse>businessEntityList"));
}

// The same shape for purposes, so a test can compare how each catalog's list reads one entry.
struct PurposeListAnswer {
  catalog::PurposesList List;
};
constexpr auto describe(meta::Tag<PurposeListAnswer>) {
  return meta::record<PurposeListAnswer>(
      "PurposeListAnswer", meta::field("List", &PurposeListAnswer::List, "Body>getPurposeListResponse>purposeList"));
}

// Wraps a body in a SOAP envelope with an empty Header before Body.
std::string Envelope(std::string_view body) {
  return R"(<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><soapenv:Header/><soapenv:Body>)" +
         std::string(body) + "</soapenv:Body></soapenv:Envelope>";
}

TEST(CatalogAnswer, BodiesThatAreNoEnvelopeFail) {
  struct Case {
    std::string body;
    std::string error;  // a part of the error text
  } cases[] = {
      {"<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>",
       "xml: expected element Envelope, got <html>"},
      {"<!DOCTYPE html>\n<html><body><p>Service temporarily unavailable<br></p></body></html>",
       "xml: Start-end tags mismatch at offset 68"},
      {"Service Unavailable", "xml: No document element found at offset 19"},
      {"", "xml: No document element found at offset 0"},
      {"  <!-- nothing else -->\n", "xml: No document element found"},
      {R"(<soapenv:Envelope xmlns:soapenv="urn:e"><soapenv:Body>)", "xml: Start-end tags mismatch"},
      {R"(<soapenv:Envelope xmlns:soapenv="urn:e"><soapenv:Body></soapenv:Envelope>)", "xml: Start-end tags mismatch"},
      {"<envelope><Body/></envelope>", "expected element Envelope, got <envelope>"},
      {R"(<soapenv:Fault xmlns:soapenv="urn:e"/>)", "expected element Envelope, got <soapenv:Fault>"},
  };
  // Each body must fail and its error must contain the case's fragment: an HTML gateway page is
  // refused by its root name, broken markup by the parser with the byte offset where it stopped,
  // e.g. "Service Unavailable" is 19 bytes and the parser reports offset 19.
  for (const Case& c : cases) {
    BusinessEntityListAnswer got;
    Error err = DecodeEnvelope(c.body, got);
    ASSERT_FALSE(err.ok()) << c.body;
    EXPECT_NE(err.Text().find(c.error), std::string::npos) << err.Text();
  }
}

TEST(CatalogAnswer, EnvelopeMatchedByLocalNameInAnyNamespace) {
  // The root is matched on its local name, so prefix and namespace URI do not matter; end is the
  // tag up to the first space, e.g. soap:Envelope from the second root, and total="3" is read
  // though the list has no entries.
  for (std::string root : {"Envelope", "soap:Envelope xmlns:soap=\"urn:any\"", "S:Envelope xmlns:S=\"urn:other\""}) {
    const std::string end = root.substr(0, root.find(' '));
    const std::string body = "<" + root +
                             R"(><Body><ns9:getBusinessEntityListResponse xmlns:ns9="urn:x"><businessEntityList total="3"/>)"
                             "</ns9:getBusinessEntityListResponse></Body></" +
                             end + ">";
    BusinessEntityListAnswer got;
    Error err = DecodeEnvelope(body, got);
    ASSERT_TRUE(err.ok()) << err.Text();
    EXPECT_EQ(got.List.Total, 3) << body;
  }
}

// The Fault body holds no response element, yet decoding succeeds and the list keeps its zero
// values with Items unset.
TEST(CatalogAnswer, SoapFaultDecodesAsEmptyPage) {
  const std::string body = Envelope(R"(<soapenv:Fault>
      <faultcode>soapenv:Server</faultcode>
      <faultstring>Внутренняя ошибка сервиса</faultstring>
      <detail><ws:internalServiceErrorFault xmlns:ws="urn:ws"><bs:code xmlns:bs="urn:bs">APL0001</bs:code></ws:internalServiceErrorFault></detail>
    </soapenv:Fault>)");
  BusinessEntityListAnswer got;
  Error err = DecodeEnvelope(body, got);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_FALSE(got.List.Items.has_value());
  EXPECT_EQ(got.List.Total, 0);
  EXPECT_EQ(got.List.Count, 0);
  EXPECT_EQ(got.List.Offset, 0);
}

// Of the list's children only enterprises inside a location are collected: g1 and g2 come through,
// the bare enterprise does not, and the second location's own name is not taken as g2's Name.
TEST(CatalogAnswer, EnterprisesAreReadOnlyInsideLocations) {
  const std::string body = Envelope(R"(<getEnterpriseListResponse><enterpriseList count="2" total="2" offset="0">
      <location><enterprise><guid>g1</guid></enterprise></location>
      <enterprise><guid>not-in-a-location</guid></enterprise>
      <location><name>a location of its own</name><enterprise><guid>g2</guid></enterprise></location>
      <location/>
    </enterpriseList></getEnterpriseListResponse>)");
  EnterpriseListAnswer got;
  Error err = DecodeEnvelope(body, got);
  ASSERT_TRUE(err.ok()) << err.Text();
  ASSERT_TRUE(got.List.Items.has_value());
  ASSERT_EQ(got.List.Items->size(), 2u);
  EXPECT_EQ((*got.List.Items)[0].GUID, "g1");
  EXPECT_EQ((*got.List.Items)[1].GUID, "g2");
  EXPECT_EQ((*got.List.Items)[1].Name, "");

  // Locations holding no enterprise give no entries, and Items stays unset rather than an empty
  // list.
  EnterpriseListAnswer none;
  ASSERT_TRUE(DecodeEnvelope(Envelope("<getEnterpriseListResponse><enterpriseList total=\"0\">"
                                      "<location/><location/></enterpriseList></getEnterpriseListResponse>"),
                             none)
                  .ok());
  EXPECT_FALSE(none.List.Items.has_value());
}

// One entry carries both next and Next: purposes read the capitalised element and business
// entities the lower-case one, while previous is read for purposes as written.
TEST(CatalogAnswer, NextIsSpelledPerCatalog) {
  const std::string entry = "<guid>x</guid><previous>p</previous><next>lower</next><Next>upper</Next>";
  PurposeListAnswer purposes;
  ASSERT_TRUE(DecodeEnvelope(Envelope("<getPurposeListResponse><purposeList><purpose>" + entry +
                                      "</purpose></purposeList></getPurposeListResponse>"),
                             purposes)
                  .ok());
  ASSERT_EQ(purposes.List.Items->size(), 1u);
  EXPECT_EQ(purposes.List.Items->front().Next, "upper");
  EXPECT_EQ(purposes.List.Items->front().Previous, "p");

  BusinessEntityListAnswer entities;
  ASSERT_TRUE(DecodeEnvelope(Envelope("<getBusinessEntityListResponse><businessEntityList><businessEntity>" + entry +
                                      "</businessEntity></businessEntityList></getBusinessEntityListResponse>"),
                             entities)
                  .ok());
  ASSERT_EQ(entities.List.Items->size(), 1u);
  EXPECT_EQ(entities.List.Items->front().Next, "lower");
}

// Each list holds one value that cannot be read for its field: a word as total, letters as type,
// yes as active, and a count too large for its field; each must fail the whole decode.
TEST(CatalogAnswer, UnreadableNumberFailsThePage) {
  for (std::string list : {R"(<businessEntityList total="many"/>)",
                           R"(<businessEntityList><businessEntity><type>ИП</type></businessEntity></businessEntityList>)",
                           R"(<businessEntityList><businessEntity><active>yes</active></businessEntity></businessEntityList>)",
                           R"(<businessEntityList count="99999999999"/>)"}) {
    BusinessEntityListAnswer got;
    Error err = DecodeEnvelope(Envelope("<getBusinessEntityListResponse>" + list + "</getBusinessEntityListResponse>"), got);
    EXPECT_FALSE(err.ok()) << list;
  }
}

// EnterprisePage(1000, 123456, 2000) yields count, total and offset of 1000, 123456 and 2000, and
// entry i is compared with ExpectedEnterprise(2000 + i), so the entries follow the offset.
TEST(CatalogAnswer, ThousandEntryPage) {
  const std::string body = EnterprisePage(1000, 123456, 2000);
  EnterpriseListAnswer got;
  Error err = DecodeEnvelope(body, got);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_EQ(got.List.Count, 1000);
  EXPECT_EQ(got.List.Total, 123456);
  EXPECT_EQ(got.List.Offset, 2000);
  ASSERT_TRUE(got.List.Items.has_value());
  ASSERT_EQ(got.List.Items->size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    ExpectSame(ExpectedEnterprise(2000 + i), (*got.List.Items)[i], "Enterprises[" + std::to_string(i) + "]");
    // Stops at the first failing entry so one fault does not print a thousand failures.
    if (::testing::Test::HasFailure()) break;
  }
}

// Eight threads decode the same body up to five times each into their own slot; the jthreads join
// when the inner block ends, so every result is complete before the checks read it.
TEST(CatalogAnswer, ConcurrentDecodingsAgree) {
  const std::string body = EnterprisePage(50, 50, 0);
  std::vector<EnterpriseListAnswer> results(8);
  std::vector<Error> errors(results.size());
  {
    std::vector<std::jthread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
      threads.emplace_back([&, t] {
        // A thread stops after its first error so that error is kept for the check below.
        for (int round = 0; round < 5 && errors[t].ok(); ++round) {
          results[t] = {};
          errors[t] = DecodeEnvelope(body, results[t]);
        }
      });
    }
  }
  for (size_t t = 0; t < results.size(); ++t) {
    ASSERT_TRUE(errors[t].ok()) << errors[t].Text();
    ASSERT_EQ(results[t].List.Items->size(), 50u);
    // The last of 50 entries starting at offset 0 is entry 49.
    ExpectSame(ExpectedEnterprise(49), results[t].List.Items->back(), "thread " + std::to_string(t));
  }
}

}  // namespace
}  // namespace vesk::xml
