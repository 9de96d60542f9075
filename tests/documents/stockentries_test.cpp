// The stock entry routes: fetching an enterprise's stock journal through the
// pipeline, listing it, reading one entry as JSON and as XML, and resolving
// an entry's discrepancy with the volume counted.
#include "documents/fixture.h"
#include "json/json.h"
#include "nxml/nxml.h"
#include "stockEntry/usecase/inventory.h"
#include "support/capture.h"

namespace vesk::documents::testing {
namespace {

using application::kGetStockEntryList;
using application::kResolveDiscrepancy;

// Posts a counted volume to an entry's resolveDiscrepancy route. JSON is the default body type;
// the form and XML cases pass their own.
class StockEntries : public Documents {
 protected:
  http::testing::Reply Resolve(const std::string& enterprise, const std::string& guid, const std::string& body,
                               const std::string& content_type = "application/json") {
    return Call("POST", At(enterprise, "stockentry/" + guid + "/resolveDiscrepancy"), body, content_type);
  }
};

TEST_F(StockEntries, AFetchQueuesTheStockListRequestOnceWhileItRuns) {
  SetRunLevel([](models::RunLevelSettings& r) {
    r.JournalCount = 100;
    r.JournalStartDate = "2021-01-01";
  });
  const std::string e = Enterprise(3);
  // One second earlier, so an endDate written to whole seconds still falls no earlier than this
  // moment.
  const models::VeskTime before = models::VeskTime::Now().AddSeconds(-1);
  const auto queued = Call("GET", At(e, "stockentries/GetStockEntryListOperation"));
  EXPECT_EQ(queued.status, 200);
  EXPECT_EQ(queued.body, "\"\"\n");
  EXPECT_EQ(Call("GET", At(e, "stockentries/GetStockEntryListOperation")).status, 409) << "refused for the lock";
  const models::Application a = Only();
  EXPECT_EQ(a.Type, kGetStockEntryList);
  // The endDate is the time of the fetch, so it must fall between `before` and now.
  const Result<models::VeskTime> end = models::VeskTime::ParseService(Between(a.DataRawXML, "bs:endDate"));
  ASSERT_TRUE(end.ok()) << a.DataRawXML;
  EXPECT_FALSE(end->Before(before));
  EXPECT_FALSE(end->After(models::VeskTime::Now()));
  // The transaction id and endDate differ on each run, so both are masked before the whole text is
  // compared. The count of 100 and the beginDate at 00:00 +03:00 come from the run level set
  // above. The login's `&`, `<` and `>` come out escaped.
  EXPECT_EQ(Masked(Masked(a.DataRawXML, "vesk:localTransactionId", "TX"), "bs:endDate", "NOW"),
            "\n<vesk:getStockEntryListRequest>\n"
            "  <vesk:localTransactionId>TX</vesk:localTransactionId>\n"
            "  <vesk:initiator>\n"
            "    <vd:login>инспектор&amp;&lt;1&gt;</vd:login>\n"
            "  </vesk:initiator>\n"
            "  <bs:listOptions>\n"
            "    <bs:count>100</bs:count>\n"
            "    <bs:offset>0</bs:offset>\n"
            "  </bs:listOptions>\n"
            "  <dt:enterpriseGuid>" + e + "</dt:enterpriseGuid>\n"
            "  <vesk:searchPattern>\n"
            "    <vd:blankFilter>NOT_BLANK</vd:blankFilter>\n"
            "    <vd:receiptDateInterval>\n"
            "      <bs:beginDate>2021-01-01T00:00:00+03:00</bs:beginDate>\n"
            "      <bs:endDate>NOW</bs:endDate>\n"
            "    </vd:receiptDateInterval>\n"
            "  </vesk:searchPattern>\n"
            "</vesk:getStockEntryListRequest>\n");
}

TEST_F(StockEntries, FetchedEntriesAreListedAndReadAsJSONAndXML) {
  const std::string e = Enterprise(1);
  // Before any fetch the listing is an empty JSON array plus a line break.
  EXPECT_EQ(Call("GET", At(e, "stockentries")).body, "[]\n");
  // 130 entries take a page of 100 and a page of 30.
  FetchStockEntries(e, 130);  // two pages of 100
  const std::vector<models::StockEntry> stored = stockentries_->GetByEnterprise(e).value();
  const auto listed = Call("GET", At(e, "stockentries"));
  EXPECT_EQ(listed.status, 200);
  // The listing is byte for byte the stored vector marshaled, with a trailing line break.
  EXPECT_EQ(listed.body, json::Marshal(stored).value() + "\n") << "as stored, in GUID order";

  const models::StockEntry& entry = stored[7];
  EXPECT_EQ(entry.EnterpriseGUID, e);
  const auto one = Call("GET", At(e, "stockentry/" + entry.GUID));
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(one.body, json::Marshal(entry).value() + "\n");

  // Stderr is captured only around the XML request, so the count below sees only that request's
  // notices.
  vesk::testing::CapturedStderr err;
  const auto xml = Call("GET", At(e, "stockentryXML/" + entry.GUID));
  const std::string notices = err.Text();
  EXPECT_EQ(xml.status, 200);
  EXPECT_EQ(xml.Header("Content-Type"), "application/xml; charset=UTF-8");
  // An `rfind` from position 0 tests that the body starts with the XML declaration and the entry's
  // first fields.
  EXPECT_EQ(xml.body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StockEntry>\n   <EnterpriseGUID>" + e +
                               "</EnterpriseGUID>\n   <ExpiryDate></ExpiryDate>\n   <DateOfProduction></DateOfProduction>\n"
                               "   <uuid>" + entry.UUID + "</uuid>\n   <guid>" + entry.GUID + "</guid>\n",
                           0),
            0u)
      << xml.body.substr(0, 400);
  EXPECT_NE(xml.body.find("<createDate>" + entry.CreateDate.String() + "</createDate>"), std::string::npos);
  size_t times = 0;
  // Each search starts one past the last hit, so every occurrence is counted once. The XML view of
  // one entry must log exactly two.
  for (size_t at = notices.find("Marshaller of time"); at != std::string::npos;
       at = notices.find("Marshaller of time", at + 1)) {
    ++times;
  }
  EXPECT_EQ(times, 2u) << notices;

  // Both single-entry routes answer an unknown GUID alike: 404 with the same JSON message.
  for (const char* route : {"stockentry/", "stockentryXML/"}) {
    const auto missing = Call("GET", At(e, std::string(route) + "no-such-guid"));
    EXPECT_EQ(missing.status, 404) << route;
    EXPECT_EQ(missing.body, "{\"message\":\"Requested Item is not found\"}\n") << route;
  }
}

TEST_F(StockEntries, AResolutionThatCannotBeReadOrHasNoEntryQueuesNothing) {
  const std::string e = Enterprise(0);
  FetchStockEntries(e, 3);
  const std::string guid = stockentries_->GetByEnterprise(e)->front().GUID;
  // Eleven bodies the route must refuse with 422. They include an empty or fieldless body, a null,
  // negative or quoted volume, and 1e39, which is beyond a float's range. Also refused are a bare
  // array, inf and nan sent as a form, a negative XML volume and an unsupported content type.
  struct Case {
    std::string body, content_type;
  } unreadable[] = {
      {"", "application/json"},
      {"{}", "application/json"},
      {"{\"Volume\":null}", "application/json"},
      {"{\"Volume\":-0.5}", "application/json"},
      {"{\"Volume\":\"12\"}", "application/json"},
      {"{\"Volume\":1e39}", "application/json"},
      {"[12]", "application/json"},
      {"Volume=inf", "application/x-www-form-urlencoded"},
      {"Volume=nan", "application/x-www-form-urlencoded"},
      {"<CountedVolume><Volume>-1</Volume></CountedVolume>", "application/xml"},
      {"12", "text/plain"},
  };
  for (const Case& c : unreadable) {
    const auto r = Resolve(e, guid, c.body, c.content_type);
    EXPECT_EQ(r.status, 422) << c.body;
    // A refusal's body is a bare JSON string, not the `{"message":…}` object a 404 carries.
    EXPECT_EQ(r.body.front(), '"') << c.body << ": a bare JSON string";
  }
  const auto missing = Resolve(e, "no-such-guid", "{\"Volume\":1}");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "{\"message\":\"Requested Item is not found\"}\n");
  // The right GUID asked under enterprise 1 is not found either, since entries are looked up per
  // enterprise.
  EXPECT_EQ(Resolve(Enterprise(1), guid, "{\"Volume\":1}").status, 404) << "another enterprise's entry";
  // No refused or unmatched resolution queued an application.
  EXPECT_TRUE(Applications().empty());
}

TEST_F(StockEntries, AResolutionIsQueuedAndItsResultUpdatesOrRemovesTheEntry) {
  const std::string e = Enterprise(0);
  FetchStockEntries(e, 5);
  const std::vector<models::StockEntry> stored = stockentries_->GetByEnterprise(e).value();
  // Copies taken before any resolution, so later checks compare against the entries as first
  // fetched.
  const models::StockEntry counted = stored[1], emptied = stored[2];

  const auto r = Resolve(e, counted.GUID, "{\"Volume\":12.5}");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "\"\"\n");
  const models::Application a = Only();
  EXPECT_EQ(a.Type, kResolveDiscrepancy);
  EXPECT_EQ(a.EnterpriseGUID, e);
  const std::string& body = a.DataRawXML;
  // The request text starts with the operation and its transaction id. The id varies per run, so
  // only the opening is matched.
  EXPECT_EQ(body.rfind("<vesk:resolveDiscrepancyRequest>\n  <vesk:localTransactionId>", 0), 0u) << body;
  EXPECT_TRUE(models::VeskTime::ParseRFC3339(Between(body, "vesk:inventoryDate")).ok()) << body;
  EXPECT_NE(body.find("  <vesk:initiator>\n    <vd:login>инспектор&amp;&lt;1&gt;</vd:login>\n  </vesk:initiator>\n"
                      "  <vesk:enterprise>\n    <bs:guid>" + e + "</bs:guid>\n  </vesk:enterprise>\n"),
            std::string::npos);
  // The stock discrepancy `doc1` lists the entry by its UUID; the discrepancy report further down
  // refers back to it with `for="doc1"`.
  EXPECT_NE(body.find("<vesk:stockDiscrepancy id=\"doc1\">\n    <vd:resultingList>\n      <vd:stockEntry>\n"
                      "        <bs:uuid>" + counted.UUID + "</bs:uuid>\n        <vd:batch>\n"),
            std::string::npos);
  EXPECT_NE(body.find("<vd:product>\n            <bs:guid>" + counted.Batch.Product.GUID +
                      "</bs:guid>\n          </vd:product>\n"),
            std::string::npos)
      << "the product by its GUID alone";
  EXPECT_NE(body.find("<vd:productItem>\n            <bs:guid>" + counted.Batch.ProductItem.GUID +
                      "</bs:guid>\n            <Packaging>\n"),
            std::string::npos)
      << "the product item by its GUID, without name, code or global id";
  // The counted 12.5 is written as the entry's volume right after the product item.
  EXPECT_NE(body.find("</vd:productItem>\n          <vd:volume>12.5</vd:volume>\n"), std::string::npos);
  EXPECT_NE(body.find("  <vesk:discrepancyReport for=\"doc1\">\n    <vd:reason>\n"
                      "      <vd:name>несоотвествие остатков продукции</vd:name>\n    </vd:reason>\n"
                      "    <vd:description>по результам ревизии</vd:description>\n  </vesk:discrepancyReport>\n"),
            std::string::npos);
  // Queueing alone leaves the stored entry untouched.
  EXPECT_EQ(json::Marshal(stockentries_->GetByGUID(e, counted.GUID).value()).value(), json::Marshal(counted).value())
      << "the stored entry changes only with the result";

  RunPipeline();
  // Once the pipeline has run the resolution, the entry holds the counted volume, compared as the
  // float 12.5f.
  EXPECT_EQ(stockentries_->GetByGUID(e, counted.GUID)->Batch.Volume, 12.5f);
  // A count of 0 removes the entry, so the enterprise goes from 5 entries to 4.
  ASSERT_EQ(Resolve(e, emptied.GUID, "{\"Volume\":0}").status, 200);
  RunPipeline();
  EXPECT_TRUE(stockentries_->GetByGUID(e, emptied.GUID).error().SameAs(models::ErrNotFound()));
  EXPECT_EQ(stockentries_->GetNumberOfStockEntries(e), 4);

  // The service's later lists show the same: the emptied entry gone, the
  // counted one with its new volume.
  ASSERT_EQ(Call("GET", At(e, "stockentries/GetStockEntryListOperation")).status, 200);
  RunPipeline();
  const std::vector<models::StockEntry> after = stockentries_->GetByEnterprise(e).value();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(stockentries_->GetByGUID(e, counted.GUID)->Batch.Volume, 12.5f);
  // The removed entry is no longer found, so resolving it again is 404.
  EXPECT_EQ(Resolve(e, emptied.GUID, "{\"Volume\":1}").status, 404);
}

TEST_F(StockEntries, AnOutgoingConsignmentIsWrittenButNotQueued) {
  // The inventory's offset of 3 * 3600 seconds is written as `+03:00` in the deliveryDate checked
  // below.
  const stockEntry::Inventory i{"tx-9", "оператор", "ent-9", models::VeskTime::Date(2025, 1, 2, 3, 4, 5, 0, 3 * 3600)};
  const std::string text =
      nxml::MarshalIndent(stockEntry::OutgoingConsignmentRequest("issuer-9", i), "", "  ").value();
  EXPECT_NE(text.find("<vd:consignor>\n      <dt:businessEntity>\n        <bs:guid>issuer-9</bs:guid>\n"
                      "      </dt:businessEntity>\n      <dt:enterprise>\n        <bs:guid>ent-9</bs:guid>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<vd:deliveryDate>2025-01-02T03:04:05+03:00</vd:deliveryDate>"), std::string::npos);
  EXPECT_NE(text.find("<vd:cargoInspected>false</vd:cargoInspected>"), std::string::npos);
  EXPECT_NE(text.find("<vd:volume>0</vd:volume>"), std::string::npos);
  EXPECT_NE(text.find("<Broker></Broker>\n    <TransportInfo></TransportInfo>"), std::string::npos);

  // Preparing the operation is refused with an error naming the application type, and the empty
  // application list shows that nothing was queued.
  const Error refused = stock_->PrepareOutgoingConsignmentOperation("оператор", Enterprise(0), "any");
  EXPECT_EQ(refused.Text(), "New: no application of type \"OutgoingConsignment\" can be sent");
  EXPECT_TRUE(Applications().empty());
}

}  // namespace
}  // namespace vesk::documents::testing
