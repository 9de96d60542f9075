// The envelopes of an application and New, which queues one.
#include <thread>

#include "application/usecase/envelopes.h"
#include "pipeline/fixture.h"

namespace vesk::application::testing {
namespace {

using myBusinessEntity::kGetStockEntryLock;
using myBusinessEntity::kGetVetDocumentLock;

// The namespaces and indentation are fixed text. The issuer id has all five special characters
// escaped, the date keeps its +03:00 offset, and ApiKey holds the mask, so the mask appears in the
// envelope.
TEST(Envelopes, SubmissionIsTheFixedTextWithTheDataInsertedUnchanged) {
  models::Application a;
  a.ApiKey = std::string(models::kApiKeyMask);
  a.ServiceId = std::string(kServiceId);
  a.IssuerId = "issuer<&>\"'";
  a.IssueDate = models::VeskTime::Date(2024, 6, 1, 10, 30, 0, 0, 3 * 3600);
  // Already-escaped raw XML with surrounding newlines. It must reach apl:data byte for byte, so
  // &amp; stays single-escaped and the newlines stay inside the element.
  a.DataRawXML = "\n<vesk:x a=\"1\">R&amp;D <b/></vesk:x>\n";
  EXPECT_EQ(SubmissionEnvelope(a),
            "\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
            " xmlns:apl=\"http://api.vesk.example/schema/cdm/application\""
            " xmlns:apldef=\"http://api.vesk.example/schema/cdm/application/ws-definitions\""
            " xmlns:bs=\"http://api.vesk.example/schema/cdm/base\""
            " xmlns:dt=\"http://api.vesk.example/schema/cdm/dictionary/v2\""
            " xmlns:vesk=\"http://api.vesk.example/schema/cdm/vesk/g2b/applications/v2\""
            " xmlns:vd=\"http://api.vesk.example/schema/cdm/vesk/vet-document/v2\">\n"
            "   <SOAP-ENV:Header />\n"
            "   <SOAP-ENV:Body>\n"
            "      <apldef:submitApplicationRequest>\n"
            "         <apldef:apiKey>***your-api-key***</apldef:apiKey>\n"
            "         <apl:application>\n"
            "            <apl:serviceId>vesk-g2b.service:2.1</apl:serviceId>\n"
            "            <apl:issuerId>issuer&lt;&amp;&gt;&#34;&#39;</apl:issuerId>\n"
            "            <apl:issueDate>2024-06-01T10:30:00+03:00</apl:issueDate>\n"
            "            <apl:data>\n<vesk:x a=\"1\">R&amp;D <b/></vesk:x>\n</apl:data>\n"
            "         </apl:application>\n"
            "      </apldef:submitApplicationRequest>\n"
            "   </SOAP-ENV:Body>\n"
            "</SOAP-ENV:Envelope>\n");
}

TEST(Envelopes, ResultRequestEscapesWhatItIsGiven) {
  // Both ids are escaped, so "app<1>&" becomes "app&lt;1&gt;&amp;".
  EXPECT_EQ(ResultRequestEnvelope(models::kApiKeyMask, "iss", "app<1>&"),
            "\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
            " xmlns:ws=\"http://api.vesk.example/schema/cdm/application/ws-definitions\">\n"
            "<SOAP-ENV:Header />\n"
            "<SOAP-ENV:Body>\n"
            "<ws:receiveApplicationResultRequest>\n"
            "<ws:apiKey>***your-api-key***</ws:apiKey>\n"
            "<ws:issuerId>iss</ws:issuerId>\n"
            "<ws:applicationId>app&lt;1&gt;&amp;</ws:applicationId>\n"
            "</ws:receiveApplicationResultRequest>\n"
            "</SOAP-ENV:Body>\n"
            "</SOAP-ENV:Envelope>\n");
}

TEST(Envelopes, TheKeyReplacesEveryMaskEscaped) {
  const std::string mask(models::kApiKeyMask);
  struct Case {
    std::string text, key, sent;
  } cases[] = {
      {"<k>" + mask + "</k>", "abc", "<k>abc</k>"},
      {mask + mask, "a&b", "a&amp;ba&amp;b"},
      {"no mask", "abc", "no mask"},
      {"*" + mask + "*", "", "**"},
  };
  // Each mask occurrence is replaced by the escaped key: "a&b" twice gives "a&amp;ba&amp;b". Text
  // without the mask comes back unchanged. An empty key removes the mask and leaves the outer
  // asterisks, giving "**".
  for (const Case& c : cases) EXPECT_EQ(WithApiKey(c.text, c.key), c.sent) << c.text;
}

TEST(Envelopes, ReplaceBetweenPutsTheValueBetweenTheFirstMarkers) {
  struct Case {
    std::string text, value, sent;
  } cases[] = {
      {"a<bs:count>100</bs:count>b", "7", "a<bs:count>7</bs:count>b"},
      {"<bs:count></bs:count>", "12", "<bs:count>12</bs:count>"},
      {"<bs:count>1</bs:count><bs:count>2</bs:count>", "9", "<bs:count>9</bs:count><bs:count>2</bs:count>"},
      {"<bs:count>1", "9", "<bs:count>1"},
      {"none", "9", "none"},
  };
  // Only the text between the first start marker and the end marker after it is replaced. A second
  // count pair is left alone. An unclosed marker or no marker returns the text unchanged.
  for (const Case& c : cases) EXPECT_EQ(replaceBetween(c.text, c.value, kCountStart, kCountEnd), c.sent) << c.text;
}

using Creation = Pipeline;

TEST_F(Creation, AListApplicationIsStoredWithItsEnvelopeAndTakesTheLock) {
  const std::string e = Enterprise(0);
  // A list request body for the enterprise, with 100 as the asked count.
  const std::string body = ListBody("getVetDocumentListRequest", e, 100);
  ASSERT_FALSE(app_->New(body, kGetVetDocumentList, "", e, nullptr));
  const models::Application a = Only();
  // A 36-character id. The stored key is the mask, and the request envelope is rebuilt from the
  // stored record, so the real kApiKey never reaches RequestRawXML.
  EXPECT_EQ(a.Id.size(), 36u);
  EXPECT_EQ(a.Type, kGetVetDocumentList);
  EXPECT_EQ(a.EnterpriseGUID, e);
  EXPECT_EQ(a.ApiKey, models::kApiKeyMask);
  EXPECT_EQ(a.Status, kOutgoing);
  EXPECT_EQ(a.ServiceId, kServiceId);
  EXPECT_EQ(a.IssuerId, sandbox().issuer());
  EXPECT_EQ(a.DataRawXML, body);
  EXPECT_EQ(a.RequestRawXML, SubmissionEnvelope(a));
  EXPECT_EQ(a.RequestRawXML.find(kApiKey), std::string::npos);
  EXPECT_TRUE(Locked(e, kGetVetDocumentLock));
  // Queuing a vet-document list takes only the vet-document lock for this enterprise.
  EXPECT_FALSE(Locked(e, kGetStockEntryLock)) << "the two locks are independent";

  // While the lock is held, a second list of the same type for the same enterprise is refused with
  // ErrListLocked and stores no application.
  Error refused = QueueList(kGetVetDocumentList, e);
  EXPECT_TRUE(refused.Is(ErrListLocked()));
  EXPECT_EQ(refused.Text().rfind("enterprise LOCKED for GetVetDocumentList: ", 0), 0u) << refused.Text();
  EXPECT_EQ(Applications().size(), 1u) << "a refused list queues nothing";

  // The stock-entry list still queues, because its lock is separate. A repeat of it is then
  // refused in the same way.
  ASSERT_FALSE(QueueList(kGetStockEntryList, e));
  refused = QueueList(kGetStockEntryList, e);
  EXPECT_TRUE(refused.Is(ErrListLocked()));
  EXPECT_EQ(refused.Text().rfind("enterprise LOCKED for GetStockEntryList: ", 0), 0u) << refused.Text();
  EXPECT_EQ(Applications().size(), 2u);
}

TEST_F(Creation, TwoCallersAtTheSameMomentQueueOneList) {
  const std::string e = Enterprise(3);
  constexpr int kCallers = 8;
  std::vector<Error> results(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    // Eight threads race to queue the same list for one enterprise. Exactly one succeeds and only
    // one application exists, so the lock check and the insert are expected not to let two callers
    // through.
    callers.emplace_back([&, i] { results[i] = QueueList(kGetStockEntryList, e); });
  }
  for (std::thread& t : callers) t.join();
  int queued = 0;
  for (const Error& r : results) queued += r.ok() ? 1 : 0;
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(Applications().size(), 1u);
}

TEST_F(Creation, AnAcceptanceMarksItsDocumentInTheSameTransaction) {
  const std::string e = Enterprise(1);
  ASSERT_FALSE(QueueList(kGetVetDocumentList, e));  // a held list lock does not stop an acceptance
  models::VetDocument d;
  d.UUID = "doc-1";
  d.LocalStatus = "INCOMING";
  d.CertifiedConsignment.Consignee.Enterprise.GUID = e;
  ASSERT_FALSE(vetdocuments_->Store(d));
  // New with a document stores the application and updates the document. The document read back
  // must be kInProcess and must carry the new application's id.
  ASSERT_FALSE(app_->New("<vesk:processIncomingConsignmentRequest/>", kProcessIncoming, "doc-1", e, &d));
  std::string id;
  for (const models::Application& a : Applications()) {
    if (a.Type == kProcessIncoming) id = a.Id;
  }
  ASSERT_FALSE(id.empty());
  const models::VetDocument stored = vetdocuments_->GetByUUID(e, "doc-1").value();
  EXPECT_EQ(stored.LocalStatus, kInProcess);
  EXPECT_EQ(stored.ApplicationID, id);

  // A document that cannot be stored (not an own enterprise) stores nothing.
  models::VetDocument foreign = d;
  foreign.UUID = "doc-2";
  foreign.CertifiedConsignment.Consignee.Enterprise.GUID = Enterprise(7);
  // The consignee is not an own enterprise, so storing the document fails. New then returns an
  // error and the count stays at 2, so no application is kept without its document.
  EXPECT_TRUE(app_->New("<x/>", kProcessIncoming, "doc-2", Enterprise(7), &foreign));
  EXPECT_EQ(Applications().size(), 2u);

  EXPECT_TRUE(app_->New("<x/>", kProcessIncoming, "doc-1", e, nullptr)) << "an acceptance needs its document";
  // An OutgoingConsignment application with no document is refused as well. Neither refusal adds
  // an application.
  EXPECT_TRUE(app_->New("<x/>", "OutgoingConsignment", "", e, nullptr));
  EXPECT_EQ(Applications().size(), 2u);
}

}  // namespace
}  // namespace vesk::application::testing
