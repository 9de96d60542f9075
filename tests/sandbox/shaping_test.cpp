// Answers bent as a real peer bends them: capped pages, lying totals, counts
// and offsets, and time values in the other lexical forms of xsd:dateTime;
// read back with the gateway's own decoder.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/answers.h"
#include "sandbox/demo.h"
#include "sandbox/documents.h"
#include "sandbox/envelopes.h"
#include "sandbox/in_process.h"
#include "sandbox/generate.h"
#include "sandbox/identity.h"
#include "sandbox/operations.h"
#include "sandbox/time_form.h"
#include "support/pattern.h"
#include "xml/compare.h"
#include "xml/decode.h"

namespace vesk::sandbox::testing {
namespace {

using xml::testing::ExpectSame;

// Each application submission and result request below is sent to this path, while catalog and
// enterprise lists go to their own service paths.
constexpr std::string_view kApplicationService = "/platform/services/2.1/ApplicationManagementService";
// Passed to AnswerOf on every Send and written into the apiKey element of every application
// envelope built below.
constexpr std::string_view kApiKey = "api-key";

// gtest builds a fresh fixture for each test, so the dataset, read-ahead pages and desk settings
// changed by one test never reach another.
class Shaped : public ::testing::Test {
 protected:
  // Both operation groups must be registered before any Send, because AnswerOf dispatches each
  // request through ops_.
  Shaped() : data_(std::make_shared<Dataset>(InitialDataset(5))) {
    AddReferenceOperations(ops_);
    AddApplicationOperations(ops_);
    desk_.SetInProcessPolls(0);
  }

  // Every request passes through the same ops_, data_, ahead_ and desk_, so pages made ahead and
  // desk state carry over from one Send to the next within a test; the default empty Shaping asks
  // for the straight answer.
  SoapReply Send(std::string_view path, const std::string& body, const Shaping& shaping = {}) {
    return AnswerOf(ops_, path, body, data_, kApiKey, ahead_, desk_, shaping);
  }

  template <class A>
  A Decode(const SoapReply& reply) {
    return DecodeAnswer<A>(reply);
  }

  // Asks for one page of the full business-entity list and keeps only its List part.
  PageOf<models::BusinessEntity> Full(int count, int offset, const Shaping& shaping = {}) {
    using P = Paths<models::BusinessEntity>;
    return Decode<ListAnswer<models::BusinessEntity>>(Send(P::kService, ListRequest(P::kList, count, offset), shaping))
        .List;
  }

  // Submits a list application of `kind` for enterprise 0 and answers its
  // result, as the gateway's submission and result request carry them.
  SoapReply ListResult(std::string_view kind, int count, int offset, const Shaping& shaping = {}) {
    // The kind string names both the opening and the closing tag, so they always match; the
    // enterprise is always record 0 of the enterprises catalog.
    const std::string data = "<vesk:" + std::string(kind) + "><bs:listOptions><bs:count>" + std::to_string(count) +
                             "</bs:count><bs:offset>" + std::to_string(offset) +
                             "</bs:offset></bs:listOptions><dt:enterpriseGuid>" + EnterpriseGuid() +
                             "</dt:enterpriseGuid></vesk:" + std::string(kind) + ">";
    // The submission itself is sent unshaped, so only the result request is bent. EXPECT_EQ rather
    // than ASSERT_EQ lets the result request still go out after a failed status, and its own
    // checks then fail too.
    const models::Envelope submitted = Decode<models::Envelope>(Send(kApplicationService, Submission(data)));
    EXPECT_EQ(submitted.Status, "ACCEPTED");
    return Send(kApplicationService, ResultRequest(submitted.ApplicationID), shaping);
  }

  // Record 0 of the enterprises catalog, the same enterprise every ListResult asks about.
  std::string EnterpriseGuid() const { return RecordGuid(*data_, Catalog::kEnterprises, 0); }

  // The envelope declares every prefix that Submission, ResultRequest and the tests' data strings
  // use; apldef and ws are bound to one namespace URI, so the two prefixes are interchangeable.
  static std::string ApplicationEnvelope(const std::string& operation) {
    return R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" xmlns:apl="http://api.vesk.example/schema/cdm/application" xmlns:apldef="http://api.vesk.example/schema/cdm/application/ws-definitions" xmlns:ws="http://api.vesk.example/schema/cdm/application/ws-definitions" xmlns:bs="http://api.vesk.example/schema/cdm/base" xmlns:dt="http://api.vesk.example/schema/cdm/dictionary/v2" xmlns:vesk="http://api.vesk.example/schema/cdm/vesk/g2b/applications/v2" xmlns:vd="http://api.vesk.example/schema/cdm/vesk/vet-document/v2"><SOAP-ENV:Header /><SOAP-ENV:Body>)" +
           operation + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  }
  // serviceId and issuerId are fixed, so every submission in these tests looks alike apart from
  // its data.
  static std::string Submission(const std::string& data) {
    return ApplicationEnvelope("<apldef:submitApplicationRequest><apldef:apiKey>" + std::string(kApiKey) +
                               "</apldef:apiKey><apl:application><apl:serviceId>vesk-g2b.service:2.1</apl:serviceId>"
                               "<apl:issuerId>issuer</apl:issuerId><apl:data>" +
                               data + "</apl:data></apl:application></apldef:submitApplicationRequest>");
  }
  // The issuerId matches the one in Submission, and the id is the ApplicationID returned when that
  // submission was accepted.
  static std::string ResultRequest(const std::string& id) {
    return ApplicationEnvelope("<ws:receiveApplicationResultRequest><ws:apiKey>" + std::string(kApiKey) +
                               "</ws:apiKey><ws:issuerId>issuer</ws:issuerId><ws:applicationId>" + id +
                               "</ws:applicationId></ws:receiveApplicationResultRequest>");
  }

  // Filled by the constructor and read by every Send.
  Operations ops_;
  std::shared_ptr<Dataset> data_;
  // Holds the pages made ahead; PagesMadeAheadAreNeverShaped shows how shaped requests interact
  // with it.
  ReadAhead ahead_;
  Desk desk_;
};


// One case of a bent list page: what is asked, how the answer is bent,
// and what the page then says and holds.
struct PageCase {
  // Printed through SCOPED_TRACE so that a failing expectation names its case.
  std::string name;
  int count, offset;
  Shaping shaping;
  // The Total, Count and Offset the decoded page must report, which may differ from what was asked
  // or served.
  int32_t total_attr, count_attr, offset_attr;
  // Records are checked against GUIDs starting at the asked offset even when offset_attr says
  // otherwise, as in the "always offset 0" case.
  std::size_t records;  // on the page, from the offset asked on
};

// Only the cap is set; every other part of the answer stays straight.
Shaping Cap(uint64_t n) {
  Shaping s;
  s.cap = n;
  return s;
}

// A nullopt leaves that part of the answer as it would have been; records overrides how many
// records the page holds, independent of the count attribute.
Shaping Lie(std::optional<int64_t> total, std::optional<int64_t> count, std::optional<int64_t> offset,
            std::optional<uint64_t> records = std::nullopt) {
  Shaping s;
  s.total = total;
  s.count = count;
  s.offset = offset;
  s.records = records;
  return s;
}

// A catalog of 250 business entities.
const std::vector<PageCase> kCatalogCases = {
    {"cap below the count", 100, 0, Cap(40), 250, 40, 0, 40},
    {"cap on the last page", 100, 200, Cap(40), 250, 40, 200, 40},
    {"cap above what is left", 100, 230, Cap(40), 250, 20, 230, 20},
    {"cap above the count", 10, 0, Cap(40), 250, 10, 0, 10},
    {"huge total, one record claimed", 100, 0, Lie(1'000'000'000, 1, 0), 1'000'000'000, 1, 0, 100},
    {"empty page, huge total", 100, 0, Lie(1'000'000'000, std::nullopt, std::nullopt, 0), 1'000'000'000, 0, 0, 0},
    {"always offset 0", 100, 100, Lie(std::nullopt, std::nullopt, 0), 250, 100, 0, 100},
    {"largest int", 10, 0, Lie(2147483647, 2147483647, 2147483647, 3), 2147483647, 2147483647, 2147483647, 3},
    {"more records than asked", 10, 0, Lie(std::nullopt, std::nullopt, std::nullopt, 15), 250, 15, 0, 15},
    {"records capped", 100, 0,
     [] {
       // Both a records lie and a cap are set; in the expectation the cap of 40 wins over the 60
       // records, and Count follows the 40 records actually served.
       Shaping s = Lie(std::nullopt, std::nullopt, std::nullopt, 60);
       s.cap = 40;
       return s;
     }(),
     250, 40, 0, 40},
};

// In "cap above what is left", offset 230 of 250 leaves 20 records, so the cap of 40 never bites
// and Count is 20; in "more records than asked", 15 records at count 10 make Count 15, since only
// the records were lied about.
TEST_F(Shaped, CatalogPagesAreCappedAndLie) {
  // Set before any request so that all 250 GUIDs exist for the loop's checks.
  data_->of(Catalog::kBusinessEntities).size = 250;
  for (const PageCase& c : kCatalogCases) {
    SCOPED_TRACE(c.name);
    const catalog::BusinessEntitiesList page = Full(c.count, c.offset, c.shaping);
    EXPECT_EQ(page.Total, c.total_attr);
    EXPECT_EQ(page.Count, c.count_attr);
    EXPECT_EQ(page.Offset, c.offset_attr);
    ASSERT_EQ(Size(page), c.records);
    for (std::size_t i = 0; i < c.records; ++i) {
      // The GUID check ties every served record to its real position counted from the asked
      // offset, so a lying offset attribute never shifts the data.
      EXPECT_EQ((*page.Items)[i].GUID, RecordGuid(*data_, Catalog::kBusinessEntities, c.offset + i));
    }
  }
}

TEST_F(Shaped, ChangesListsAndActivityLocationsAreShapedToo) {
  using P = Paths<models::BusinessEntity>;
  const catalog::BusinessEntitiesList changes =
      Decode<ListAnswer<models::BusinessEntity>>(
          Send(P::kService, ChangesRequest(P::kChanges, 100, 0, kLongAgo), Cap(3)))
          .Changes;
  // The cap bounds Count and the records served, while Total still reports the real size of the
  // changes list.
  EXPECT_GT(changes.Total, 3);
  EXPECT_EQ(changes.Count, 3);
  EXPECT_EQ(Size(changes), 3u);

  const ActivityLocationAnswer capped = Decode<ActivityLocationAnswer>(
      Send(kEnterpriseService, ActivityLocationRequest(100, 0, kDemoBusinessEntityGuid), Cap(1)));
  // Even with a cap of 1, Total still reports the business entity's full count of enterprises.
  EXPECT_EQ(capped.List.Total, static_cast<int32_t>(kDemoEnterprises));
  EXPECT_EQ(capped.List.Count, 1);
  ASSERT_EQ(Size(capped.List), 1u);
  // The one record kept is the first enterprise, unaltered.
  ExpectSame(CurrentRecord<models::Enterprise>(*data_, 0), capped.List.Items->front(), "first");

  // The page a start-up reads at offset 0 again and again.
  const ActivityLocationAnswer lying = Decode<ActivityLocationAnswer>(
      Send(kEnterpriseService, ActivityLocationRequest(1, 0, kDemoBusinessEntityGuid), Lie(1'000'000'000, 1, 0)));
  EXPECT_EQ(lying.List.Total, 1'000'000'000);
  EXPECT_EQ(lying.List.Count, 1);
  EXPECT_EQ(Size(lying.List), 1u);

  // More records than asked come from the business entity's own.
  const ActivityLocationAnswer more = Decode<ActivityLocationAnswer>(
      Send(kEnterpriseService, ActivityLocationRequest(1, 1, kDemoBusinessEntityGuid), Lie(std::nullopt, 9, 0, 9)));
  // Nine records are claimed from offset 1, but only kDemoEnterprises - 1 exist from there, so the
  // page holds what is left and ends with the last enterprise.
  ASSERT_EQ(Size(more.List), kDemoEnterprises - 1);
  ExpectSame(CurrentRecord<models::Enterprise>(*data_, kDemoEnterprises - 1), more.List.Items->back(), "last");
}

// A page made ahead is the straight answer: a shaped request neither takes
// it nor leaves a shaped one for the next request.
TEST_F(Shaped, PagesMadeAheadAreNeverShaped) {
  data_->of(Catalog::kBusinessEntities).size = 250;
  // Only this unshaped request makes the page at offset 100 ahead; the shaped requests after it
  // must all bypass that page.
  EXPECT_EQ(Size(Full(100, 0)), 100u);  // makes the page at 100 ahead
  // A straight page made ahead would hold 100 records, so 40 shows the capped request built its
  // own answer.
  EXPECT_EQ(Size(Full(100, 100, Cap(40))), 40u) << "the page made ahead was served";
  // Total 7 in turn shows the lie was applied rather than the page made ahead being handed over.
  EXPECT_EQ(Full(100, 100, Lie(7, std::nullopt, std::nullopt)).Total, 7);
  Shaping forms;
  forms.time_form = "Z";
  const SoapReply zulu =
      Send(Paths<models::BusinessEntity>::kService, ListRequest(Paths<models::BusinessEntity>::kList, 100, 100), forms);
  // The Z form ends each updateDate in Z, which the straight service form never does.
  EXPECT_NE(zulu.body.find("Z</bs:updateDate>"), std::string::npos) << "the page made ahead was served";
  // A shaped page at 100 makes nothing ahead: the page at 200 is the straight one.
  const catalog::BusinessEntitiesList next = Full(100, 200);
  // The straight page at 200 holds the 50 records left of 250.
  EXPECT_EQ(next.Total, 250);
  EXPECT_EQ(Size(next), 50u);
}

// Beside the cases of Answers.TimesComeInTheFormAsked: the service form, the
// time's own fraction, zone and year's end.
TEST(TimeForms, EveryLexicalFormOfOneInstant) {
  // The offset is in seconds east of UTC: 3 h is 10800.
  constexpr int32_t kMoscow = 3 * 3600;
  // Half a second past ten, so the cases show which forms drop, keep or replace the fraction.
  const models::VeskTime half = models::VeskTime::Date(2024, 6, 1, 10, 0, 0, 500'000'000, kMoscow);
  struct Case {
    std::string_view form;
    models::VeskTime time;
    std::string_view want;
  };
  for (const Case& c : {
           // The service form drops the fraction; a default VeskTime writes year 0001 with a
           // +00:00 zone, and in the Z case 01:00 at +03:00 crosses back into the previous year as
           // 22:00Z.
           Case{"", half, "2024-06-01T10:00:00+03:00"},
           Case{"", models::VeskTime(), "0001-01-01T00:00:00+00:00"},
           Case{"", models::VeskTime::Date(2024, 1, 2, 3, 4, 5, 0, -(5 * 3600 + 30 * 60)), "2024-01-02T03:04:05-05:30"},
           Case{"Z", models::VeskTime::Date(2024, 1, 1, 1, 0, 0, 0, kMoscow), "2023-12-31T22:00:00Z"},
           Case{"Z", half, "2024-06-01T07:00:00Z"},
           Case{"fraction", half, "2024-06-01T10:00:00.1234567+03:00"},
           Case{"offset", models::VeskTime::Date(2024, 6, 1, 4, 30, 0, 0, kOtherOffset), "2024-06-01T12:45:00+05:45"},
           Case{"zfraction", models::VeskTime::Date(2024, 6, 1, 10, 0, 0, 0, kMoscow), "2024-06-01T07:00:00.5Z"},
       }) {
    const std::optional<TimeForm> form = TimeFormByName(c.form);
    ASSERT_TRUE(form) << c.form;
    EXPECT_EQ(TimeText(c.time, *form), c.want) << "form \"" << c.form << "\"";
    // The same second in every form.
    Result<models::VeskTime> back = models::VeskTime::ParseRFC3339(c.want);
    ASSERT_TRUE(back.ok()) << back.error().Text();
    // Compared through Unix(), so the written fractions do not have to round-trip; only the second
    // must match.
    EXPECT_EQ(back->Unix(), c.time.Unix()) << c.want;
  }
  // Form names are matched exactly, so lowercase "z" is rejected, and "utc" is not a form name.
  EXPECT_FALSE(TimeFormByName("z"));
  EXPECT_FALSE(TimeFormByName("utc"));
}

// Every xsd:dateTime value of an answer, in the lexical form asked for.
const std::map<std::string, std::string> kFormPatterns = {
    {"", R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"},
    {"Z", R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"},
    {"fraction", R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.1234567[+-]\d\d:\d\d)"},
    {"offset", R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d-02:30)"},
    {"zfraction", R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.5Z)"},
};

// The texts of the elements named like the answer's dateTime fields.
std::vector<std::string> TimeValues(const std::string& body) {
  // Group 2 is the element text; any namespace prefix is accepted, but only these five element
  // names are collected.
  return test::FindAll(body, R"(<[a-z]+:(createDate|updateDate|rcvDate|lastUpdateDate|actualDateTime)>([^<]*)</)", 2);
}

// Each form is checked against lists, a single record, activity locations and both application
// results, so every path that writes times is covered.
TEST_F(Shaped, EveryTimeValueOfEveryAnswerTakesTheForm) {
  for (const auto& [form, pattern] : kFormPatterns) {
    SCOPED_TRACE("form \"" + form + "\"");
    Shaping s;
    s.time_form = form;
    using P = Paths<models::BusinessEntity>;
    const std::vector<std::pair<std::string, SoapReply>> answers = {
        {"full list", Send(P::kService, ListRequest(P::kList, 5, 0), s)},
        {"changes list", Send(P::kService, ChangesRequest(P::kChanges, 5, 0, kLongAgo), s)},
        {"by GUID", Send(P::kService, GuidRequest(P::kGuid, RecordGuid(*data_, Catalog::kBusinessEntities, 3)), s)},
        {"activity locations", Send(kEnterpriseService, ActivityLocationRequest(5, 0, kDemoBusinessEntityGuid), s)},
        {"documents", ListResult("getVetDocumentListRequest", 3, 0, s)},
        {"stock entries", ListResult("getStockEntryListRequest", 3, 0, s)},
    };
    for (const auto& [what, answer] : answers) {
      SCOPED_TRACE(what);
      const std::vector<std::string> times = TimeValues(answer.body);
      // At least two times per answer, so an answer whose times are lost or renamed cannot pass by
      // matching nothing.
      EXPECT_GE(times.size(), 2u);
      for (const std::string& t : times) EXPECT_TRUE(test::FullMatch(t, pattern)) << t;
    }
  }
}

// The same seconds as the service form: the gateway, once it reads every
// form, stores the same documents but for the fractions.
TEST_F(Shaped, DocumentsInAnyTimeFormAreTheSameInstants) {
  // The straight answer must decode with the gateway's own reader and equal the generated
  // documents exactly.
  const models::VetDocumentList straight = Decode<models::Response>(ListResult("getVetDocumentListRequest", 4, 0))
                                               .Result.GetVetDocumentListResponse.VetDocumentList;
  ASSERT_TRUE(straight.VetDocuments && straight.VetDocuments->size() == 4);
  const std::optional<uint64_t> enterprise = FindRecord(*data_, Catalog::kEnterprises, EnterpriseGuid());
  ASSERT_TRUE(enterprise);
  for (uint64_t n = 0; n < 4; ++n) {
    ExpectSame(MakeVetDocument(*data_, *enterprise, n), (*straight.VetDocuments)[n], "document " + std::to_string(n));
  }
  // The gateway's reader takes the service form only, so the other forms are
  // compared as instants of the raw text.
  const std::string service = ListResult("getVetDocumentListRequest", 4, 0).body;
  // The empty service form is left out; it is the reference each form is compared with.
  for (std::string form : {"Z", "fraction", "offset", "zfraction"}) {
    Shaping s;
    s.time_form = form;
    // The reference times come from one straight answer taken before the loop; the shaped answer's
    // times are compared with them in order.
    const std::vector<std::string> want = TimeValues(service);
    const std::vector<std::string> got = TimeValues(ListResult("getVetDocumentListRequest", 4, 0, s).body);
    ASSERT_EQ(got.size(), want.size()) << form;
    // The receipt time is the moment of each submission; the records' times follow.
    for (std::size_t i = 1; i < got.size(); ++i) {
      Result<models::VeskTime> a = models::VeskTime::ParseRFC3339(want[i]);
      Result<models::VeskTime> b = models::VeskTime::ParseRFC3339(got[i]);
      ASSERT_TRUE(a.ok() && b.ok()) << want[i] << " " << got[i];
      EXPECT_EQ(a->Unix(), b->Unix()) << form << ": " << want[i] << " vs " << got[i];
    }
  }
}

TEST_F(Shaped, ResultListPagesAreCappedAndLie) {
  // The desk's totals must be set before the submissions; the capped document list below then
  // reports 250 as its Total.
  desk_.SetTotals(std::nullopt, 250, 120);
  const std::optional<uint64_t> enterprise = FindRecord(*data_, Catalog::kEnterprises, EnterpriseGuid());
  ASSERT_TRUE(enterprise);

  const models::VetDocumentList capped =
      Decode<models::Response>(ListResult("getVetDocumentListRequest", 100, 0, Cap(40)))
          .Result.GetVetDocumentListResponse.VetDocumentList;
  EXPECT_EQ(capped.Total, 250);
  EXPECT_EQ(capped.Count, 40);
  EXPECT_EQ(capped.Offset, 0);
  ASSERT_TRUE(capped.VetDocuments && capped.VetDocuments->size() == 40);
  // With a cap of 40 from offset 0, the last document served is number 39.
  ExpectSame(MakeVetDocument(*data_, *enterprise, 39), capped.VetDocuments->back(), "last");

  // Pages always at offset 0, a stock list that never ends.
  const models::StockEntryList lying =
      Decode<models::Response>(ListResult("getStockEntryListRequest", 50, 50, Lie(1'000'000'000, 50, 0)))
          .Result.GetStockEntryListResponse.StockEntryList;
  EXPECT_EQ(lying.Total, 1'000'000'000);
  EXPECT_EQ(lying.Count, 50);
  EXPECT_EQ(lying.Offset, 0);
  ASSERT_TRUE(lying.StockEntries && lying.StockEntries->size() == 50);
  // Records still start at the asked offset 50, though the Offset attribute says 0.
  ExpectSame(MakeStockEntry(*data_, *enterprise, 50), lying.StockEntries->front(), "first");

  const models::StockEntryList empty =
      Decode<models::Response>(ListResult("getStockEntryListRequest", 50, 0, Lie(120, std::nullopt, std::nullopt, 0)))
          .Result.GetStockEntryListResponse.StockEntryList;
  EXPECT_EQ(empty.Total, 120);
  EXPECT_EQ(empty.Count, 0);
  // Holds both when the list element is absent and when it is present but empty.
  EXPECT_FALSE(empty.StockEntries && !empty.StockEntries->empty());
}

// The resolved list is built from the request's own resultingList, so its Total and Count are 1
// when straight.
TEST_F(Shaped, TheDiscrepancyListLiesToo) {
  const models::StockEntry entry = MakeStockEntry(*data_, 0, 2);
  const std::string data = "<vesk:resolveDiscrepancyRequest><vesk:enterprise><bs:guid>" + EnterpriseGuid() +
                           "</bs:guid></vesk:enterprise><vesk:stockDiscrepancy><vesk:resultingList><vd:stockEntry>"
                           "<bs:uuid>" +
                           entry.UUID +
                           "</bs:uuid><vd:batch><vd:volume>7</vd:volume></vd:batch></vd:stockEntry>"
                           "</vesk:resultingList></vesk:stockDiscrepancy></vesk:resolveDiscrepancyRequest>";
  const models::Envelope submitted = Decode<models::Envelope>(Send(kApplicationService, Submission(data)));
  const models::Response straight =
      Decode<models::Response>(Send(kApplicationService, ResultRequest(submitted.ApplicationID)));
  // On failure the error text of the answer is printed.
  ASSERT_EQ(straight.Status, "COMPLETED") << straight.Error.Value;
  const models::StockEntryList& resolved = straight.Result.ResolveDiscrepancyResponse.StockEntryList;
  EXPECT_EQ(resolved.Total, 1);
  EXPECT_EQ(resolved.Count, 1);
  ASSERT_TRUE(resolved.StockEntries && resolved.StockEntries->size() == 1);
  EXPECT_EQ(resolved.StockEntries->front().UUID, entry.UUID);
  // The volume 7 comes from the request's batch, not from the generated entry.
  EXPECT_EQ(resolved.StockEntries->front().Batch.Volume, 7.0f);

  // A second submission of the same data gives a new ApplicationID for the shaped result request.
  const models::Envelope again = Decode<models::Envelope>(Send(kApplicationService, Submission(data)));
  const models::StockEntryList lying =
      Decode<models::Response>(Send(kApplicationService, ResultRequest(again.ApplicationID), Lie(5, 9, 3, 0)))
          .Result.ResolveDiscrepancyResponse.StockEntryList;
  EXPECT_EQ(lying.Total, 5);
  EXPECT_EQ(lying.Count, 9);
  EXPECT_EQ(lying.Offset, 3);
  EXPECT_FALSE(lying.StockEntries && !lying.StockEntries->empty());
}

}  // namespace
}  // namespace vesk::sandbox::testing
