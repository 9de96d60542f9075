// The vet document routes: fetching an enterprise's incoming documents
// through the pipeline, listing them with the display dates, reading one as
// JSON and as XML, clearing them.

#include "documents/fixture.h"
#include "json/json.h"
#include "support/capture.h"
#include "support/pattern.h"
#include "vetDocument/delivery/http/vetDocument_handler.h"

namespace vesk::documents::testing {
namespace {

using vetDocument::kGetVetDocumentList;

// Only the shared fixture, under its own test suite name.
class VetDocuments : public Documents {};

// Lowercase UUID of version 4: the third group starts with 4, the fourth with 8, 9, a or b.
bool IsUUID(const std::string& s) {
  return test::FullMatch(s, "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
}

// A JSON array of documents. A body that does not decode records a failure showing its first 200
// characters and returns whatever was decoded, which may be nothing.
std::vector<models::VetDocument> Decoded(const std::string& body) {
  std::vector<models::VetDocument> out;
  EXPECT_FALSE(json::Unmarshal(body, out)) << body.substr(0, 200);
  return out;
}

TEST_F(VetDocuments, AFetchQueuesTheListRequestOnceWhileItRuns) {
  SetRunLevel([](models::RunLevelSettings& r) {
    r.VDCount = 500;
    r.VDStartDate = "2021-03-01";
  });
  const std::string e = Enterprise(1);
  const auto queued = Call("GET", At(e, "vetdocuments/fetchAllIncomingFromVesk"));
  EXPECT_EQ(queued.status, 200);
  EXPECT_EQ(queued.body, "\"\"\n");
  EXPECT_EQ(Call("GET", At(e, "vetdocuments/fetchAllIncomingFromVesk")).status, 409) << "refused for the lock";
  const models::Application first = Only();
  EXPECT_EQ(first.Type, kGetVetDocumentList);
  EXPECT_EQ(first.EnterpriseGUID, e);
  // Each list request gets a fresh version-4 UUID as its transaction id, masked as TX for the
  // comparison that follows.
  EXPECT_TRUE(IsUUID(Between(first.DataRawXML, "vesk:localTransactionId"))) << first.DataRawXML;
  // INCOMING and CONFIRMED are fixed. The count of 500 and the beginDate at 00:00 +03:00 come from
  // the run level set above. Unlike the stock list, there is no endDate.
  EXPECT_EQ(Masked(first.DataRawXML, "vesk:localTransactionId", "TX"),
            "\n<vesk:getVetDocumentListRequest>\n"
            "  <vesk:localTransactionId>TX</vesk:localTransactionId>\n"
            "  <vesk:initiator>\n"
            "    <vd:login>инспектор&amp;&lt;1&gt;</vd:login>\n"
            "  </vesk:initiator>\n"
            "  <bs:listOptions>\n"
            "    <bs:count>500</bs:count>\n"
            "    <bs:offset>0</bs:offset>\n"
            "  </bs:listOptions>\n"
            "  <vd:vetDocumentType>INCOMING</vd:vetDocumentType>\n"
            "  <vd:vetDocumentStatus>CONFIRMED</vd:vetDocumentStatus>\n"
            "  <vd:issueDateInterval>\n"
            "    <bs:beginDate>2021-03-01T00:00:00+03:00</bs:beginDate>\n"
            "  </vd:issueDateInterval>\n"
            "  <dt:enterpriseGuid>" + e + "</dt:enterpriseGuid>\n"
            "</vesk:getVetDocumentListRequest>\n");

  RunPipeline();  // one page: the list ends and its lock is released
  // 250 documents, fewer than the count of 500, fill a single page.
  EXPECT_EQ(vetdocuments_->GetNumberOfVetDocuments(e), 250);
  ASSERT_EQ(Call("GET", At(e, "vetdocuments/fetchAllIncomingFromVesk")).status, 200);
  // The third fetch queues a new list whose transaction id differs from the first one's.
  const std::string again = Between(Only().DataRawXML, "vesk:localTransactionId");
  EXPECT_TRUE(IsUUID(again));
  EXPECT_NE(again, Between(first.DataRawXML, "vesk:localTransactionId"));
}

TEST_F(VetDocuments, ListedDocumentsShowTheirBatchDatesForDisplayAndReadOnesAsStored) {
  const std::string e = Enterprise(0);
  FetchDocuments(e, 12);
  const std::vector<models::VetDocument> stored = vetdocuments_->GetByEnterprise(e).value();
  // The checks run with ExpiryDateAsFirstDate off and on; each display date must equal the stored
  // batch date's `String` under that flag.
  for (bool first_date : {false, true}) {
    SetRunLevel([&](models::RunLevelSettings& r) { r.ExpiryDateAsFirstDate = first_date; });
    const auto listed = Call("GET", At(e, "vetdocuments"));
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed.Header("Content-Type"), "application/json; charset=UTF-8");
    const std::vector<models::VetDocument> docs = Decoded(listed.body);
    ASSERT_EQ(docs.size(), stored.size());
    size_t informal = 0, ranges = 0;
    for (size_t i = 0; i < docs.size(); ++i) {
      const models::Batch& b = stored[i].CertifiedConsignment.Batch;
      EXPECT_EQ(docs[i].UUID, stored[i].UUID) << "in UUID order";
      EXPECT_EQ(docs[i].DateOfProduction, b.DateOfProduction.String(first_date));
      EXPECT_EQ(docs[i].ExpiryDate, b.ExpiryDate.String(first_date));
      EXPECT_FALSE(docs[i].DateOfProduction.empty());
      // `informal` counts documents whose shown production date is the informal text. `ranges`
      // counts expiry dates with a second date. Both must be above zero, and `ranges` below the
      // total, so the fetched set covers each kind.
      informal += docs[i].DateOfProduction == b.DateOfProduction.InformalDate;
      ranges += b.ExpiryDate.SecondDate.Year != 0;
      // With the two display texts cleared, the listed document marshals exactly as the stored
      // one.
      models::VetDocument without = docs[i];
      without.DateOfProduction.clear();
      without.ExpiryDate.clear();
      EXPECT_EQ(json::Marshal(without).value(), json::Marshal(stored[i]).value()) << "nothing else changes";
    }
    EXPECT_GT(informal, 0u);
    EXPECT_GT(ranges, 0u);
    EXPECT_LT(ranges, docs.size());
  }

  const std::string uuid = stored[3].UUID;
  const auto one = Call("GET", At(e, "vetdocument/" + uuid));
  EXPECT_EQ(one.status, 200);
  // Reading one document does not fill the display texts: both stay empty.
  EXPECT_EQ(one.body, json::Marshal(stored[3]).value() + "\n") << "as stored, the display texts empty";
  EXPECT_NE(one.body.find("\"DateOfProduction\":\"\",\"ExpiryDate\":\"\""), std::string::npos);

  std::string compact = Call("GET", At(e, "vetdocuments")).body, indented;
  // The indented form is built from the compact body without its line break, and `?pretty` must
  // return it followed by one line break.
  compact.pop_back();  // the closing line break
  json::Indent(compact, indented);
  EXPECT_EQ(Call("GET", At(e, "vetdocuments?pretty")).body, indented + "\n");
}

TEST_F(VetDocuments, DisplayDatesFollowTheRulesOfTheRunLevelSetting) {
  const std::string e = Enterprise(3);
  struct Case {
    models::VeskDateFirstSecond date;
    // Each case uses one date for production and expiry, with the text expected under each flag.
    // The informal text is shown under both. A date with a second date shows the second by default
    // and the first as first: `10-01-2021` against `14ч 25-12-2020`. A year alone shows as
    // `01-01-2020`. A date with only a second date shows nothing as first. An empty date shows
    // nothing.
    std::string shown, shown_as_first;
  } cases[] = {
      {{{2024, 3, 5, 0}, {2024, 4, 1, 0}, "весна 2024"}, "весна 2024", "весна 2024"},
      {{{2020, 12, 25, 14}, {2021, 1, 10, 0}, ""}, "10-01-2021", "14ч 25-12-2020"},
      {{{2020, 0, 0, 0}, {}, ""}, "01-01-2020", "01-01-2020"},
      {{{}, {2021, 2, 3, 0}, ""}, "03-02-2021", ""},
      {{}, "", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    models::VetDocument d;
    // The names doc-0 to doc-4 sort in case order, so the listing, which is in UUID order, lines
    // up with `cases`.
    d.UUID = "doc-" + std::to_string(i);
    d.LocalStatus = "INCOMING";
    d.CertifiedConsignment.Consignee.Enterprise.GUID = e;
    d.CertifiedConsignment.Batch.DateOfProduction = cases[i].date;
    d.CertifiedConsignment.Batch.ExpiryDate = cases[i].date;
    ASSERT_FALSE(vetdocuments_->Store(d));
  }
  for (bool first_date : {false, true}) {
    SetRunLevel([&](models::RunLevelSettings& r) { r.ExpiryDateAsFirstDate = first_date; });
    const std::vector<models::VetDocument> docs = Decoded(Call("GET", At(e, "vetdocuments")).body);
    ASSERT_EQ(docs.size(), std::size(cases));
    for (size_t i = 0; i < docs.size(); ++i) {
      const std::string& want = first_date ? cases[i].shown_as_first : cases[i].shown;
      EXPECT_EQ(docs[i].DateOfProduction, want) << i << " " << first_date;
      EXPECT_EQ(docs[i].ExpiryDate, want) << i << " " << first_date;
    }
  }
}

TEST_F(VetDocuments, TheXMLViewWritesEveryFieldAndMissingDocumentsAreNotFound) {
  const std::string e = Enterprise(0);
  FetchDocuments(e, 4);  // document 0 has no broker
  // The dataset's document 0 is rebuilt here to know its UUID and fields without reading the
  // store.
  const models::VetDocument d = sandbox::MakeVetDocument(sandbox().dataset(), 0, 0);
  ASSERT_TRUE(d.CertifiedConsignment.Broker.GUID.empty());
  vesk::testing::CapturedStderr err;
  const auto xml = Call("GET", At(e, "vetdocumentXML/" + d.UUID));
  const std::string notices = err.Text();
  EXPECT_EQ(xml.status, 200);
  EXPECT_EQ(xml.Header("Content-Type"), "application/xml; charset=UTF-8");
  EXPECT_EQ(xml.body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VetDocument>\n"
                           "   <LocalStatus>INCOMING</LocalStatus>\n   <ApplicationID></ApplicationID>\n"
                           "   <DateOfProduction></DateOfProduction>\n   <ExpiryDate></ExpiryDate>\n"
                           "   <uuid>" + d.UUID + "</uuid>\n",
                           0),
            0u)
      << xml.body.substr(0, 400);
  // The missing broker is still written, with an empty uuid and guid.
  EXPECT_NE(xml.body.find("      <broker>\n         <uuid></uuid>\n         <guid></guid>\n      </broker>\n"),
            std::string::npos);
  EXPECT_NE(xml.body.find("<lastUpdateDate>" + d.LastUpdateDate.String() + "</lastUpdateDate>"), std::string::npos);
  EXPECT_NE(xml.body.find("<productMarks class=\"BN\">"), std::string::npos);
  EXPECT_NE(xml.body.find("</VetDocument>"), std::string::npos);
  // Writing the document's times logs a notice on stderr.
  EXPECT_NE(notices.find("Marshaller of time"), std::string::npos);

  // Both single-document routes answer 404 for an unknown UUID, and for a known one asked under
  // another enterprise.
  for (const char* route : {"vetdocument/", "vetdocumentXML/"}) {
    const auto missing = Call("GET", At(e, std::string(route) + "no-such-uuid"));
    EXPECT_EQ(missing.status, 404) << route;
    EXPECT_EQ(missing.body, "{\"message\":\"Requested Item is not found\"}\n") << route;
    const auto foreign = Call("GET", At(Enterprise(1), std::string(route) + d.UUID));
    EXPECT_EQ(foreign.status, 404) << "another enterprise's document, " << route;
  }
}

TEST_F(VetDocuments, DeleteAllEmptiesOnlyTheDocuments) {
  const std::string e = Enterprise(1);
  EXPECT_EQ(Call("GET", At(e, "vetdocuments")).body, "[]\n");
  FetchDocuments(e, 3);
  FetchStockEntries(e, 2);
  const auto cleared = Call("GET", At(e, "vetdocuments/deleteAll"));
  EXPECT_EQ(cleared.status, 200);
  // A successful clear answers 200 with an empty body. The stock entries fetched beside the
  // documents stay, still 2.
  EXPECT_EQ(cleared.body, "");
  EXPECT_EQ(Call("GET", At(e, "vetdocuments")).body, "[]\n");
  EXPECT_EQ(stockentries_->GetNumberOfStockEntries(e), 2);

  // An enterprise that is not an own one has no documents to delete.
  const auto refused = Call("GET", At(Enterprise(7), "vetdocuments/deleteAll"));
  // Enterprise 7 is not an own one: the clear fails with 422 and a bare JSON string describing the
  // bucket error.
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.body.rfind("\"DeleteAll could not delete vetdocumnets bucket: ", 0), 0u) << refused.body;
}

TEST_F(VetDocuments, AStoredDocumentThatDoesNotDecodeFailsItsReadAndEndsTheList) {
  const std::string e = Enterprise(0);
  FetchDocuments(e, 3);
  // The keys start with ffffffff, so they sort after the stored documents' UUIDs. "broken" sorts
  // before "later", so the valid later value comes after the undecodable one.
  PutRaw(e + "-vetdocuments", "ffffffff-broken", "{\"UUID\":");
  PutRaw(e + "-vetdocuments", "ffffffff-later", "{\"UUID\":\"ffffffff-later\"}");
  const auto broken = Call("GET", At(e, "vetdocument/ffffffff-broken"));
  // Reading the broken value fails with 500, and its message starts with the decode error's
  // prefix.
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.body.rfind("{\"message\":\"func FetchByGUID - could Unmarshal BusinessEntity: \\n\\t", 0), 0u)
      << broken.body;
  EXPECT_EQ(Call("GET", At(e, "vetdocumentXML/ffffffff-broken")).status, 500);
  // The listing keeps the 3 documents before the broken value and drops the one after it.
  EXPECT_EQ(Decoded(Call("GET", At(e, "vetdocuments")).body).size(), 3u) << "the list ends at the broken value";
}

// The UUIDs a processIncoming call names, printed as Go's %+q prints them:
// everything outside printable ASCII escaped.
TEST(QuotedASCII, EscapesAllButPrintableASCII) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain-1", R"("plain-1")"},
      {"a\"b\\", R"("a\"b\\")"},
      {"\n\t\a\v", R"("\n\t\a\v")"},
      {std::string("\x01\x7f", 2), R"("\x01\x7f")"},
      {"\xff", R"("\xff")"},
      {"\u0085", R"("\u0085")"},
      {"\u00e9\u0416", R"("\u00e9\u0416")"},
      {"\U0001F600", R"("\U0001f600")"},
  };
  // A one-name list prints as its quoted name in brackets; two names are separated by a space, and
  // no names give `[]`.
  for (const auto& c : cases) EXPECT_EQ(vetDocument::QuotedASCII({c.in}), "[" + c.out + "]") << c.in;
  EXPECT_EQ(vetDocument::QuotedASCII({"a", "b"}), R"(["a" "b"])");
  EXPECT_EQ(vetDocument::QuotedASCII({}), "[]");
}

}  // namespace
}  // namespace vesk::documents::testing
