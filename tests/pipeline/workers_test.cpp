// The two workers against the sandbox: submission, polling and the merge of
// every kind of result, and each way a step can fail.
#include <set>

#include "application/usecase/envelopes.h"
#include "json/json.h"
#include "pipeline/fixture.h"
#include "sandbox/documents.h"

namespace vesk::application::testing {
namespace {

using myBusinessEntity::kGetStockEntryLock;
using myBusinessEntity::kGetVetDocumentLock;

using Workers = Pipeline;

// There are 250 documents at 100 per page. They take three submissions, and the vet-document lock
// stays held until the last page is merged.
TEST_F(Workers, ADocumentListRunsPageByPageUntilEveryDocumentIsStored) {
  const std::string e = Enterprise(0);
  sandbox().SetTotals(250, 0);
  ASSERT_FALSE(QueueList(kGetVetDocumentList, e));

  // One round: submitted, then polled once (the sandbox answers IN_PROCESS first).
  app_->OutgoingCycle();
  // After one outgoing cycle, the application is ACCEPTED. It carries the service's application
  // id, a receipt date and the raw submission response.
  models::Application a = Only();
  EXPECT_EQ(a.Status, kAccepted);
  EXPECT_FALSE(a.ApplicationID.empty());
  EXPECT_FALSE(a.RcvDate.IsZero());
  EXPECT_NE(a.ResponseRawXML.find("submitApplicationResponse"), std::string::npos);
  // The prepared poll request carries kApiKeyMask in place of the real key, so the key is not kept
  // in the stored application.
  EXPECT_EQ(a.GetResultRequestRawXML, ResultRequestEnvelope(models::kApiKeyMask, a.IssuerId, a.ApplicationID));
  // The sandbox answers the first poll with IN_PROCESS. The status moves there and Attempts counts
  // 1.
  app_->AcceptedCycle();
  a = Only();
  EXPECT_EQ(a.Status, kInProcess);
  EXPECT_EQ(a.Attempts, 1);
  // The lock is still held midway through the list.
  EXPECT_TRUE(Locked(e, kGetVetDocumentLock));

  RunPipeline();
  // RemoveCompletedApplications is on here, so the finished application is gone from the store.
  EXPECT_TRUE(Applications().empty()) << "completed applications are removed";
  EXPECT_FALSE(Locked(e, kGetVetDocumentLock));
  const std::vector<models::VetDocument> stored = vetdocuments_->GetByEnterprise(e).value();
  ASSERT_EQ(stored.size(), 250u);
  for (const models::VetDocument& d : stored) {
    EXPECT_EQ(d.LocalStatus, "INCOMING");
    EXPECT_EQ(d.CertifiedConsignment.Consignee.Enterprise.GUID, e);
  }
  // Every field of a listed document arrived, down to the nested lists.
  const models::VetDocument expected = sandbox::MakeVetDocument(sandbox().dataset(), 0, 0);
  const models::VetDocument got = vetdocuments_->GetByUUID(e, expected.UUID).value();
  std::string want_json, got_json;
  models::VetDocument want = expected;
  want.LocalStatus = "INCOMING";
  ASSERT_FALSE(json::Marshal(want, want_json));
  ASSERT_FALSE(json::Marshal(got, got_json));
  EXPECT_EQ(got_json, want_json);

  // Three submissions in turn, each with the next offset and a fresh transaction id.
  std::vector<std::string> offsets, counts;
  // A set of three distinct ids shows that each submission got its own localTransactionId.
  std::set<std::string> transactions;
  for (const ReceivedRequest& r : sandbox().RequestsFor(kSubmit)) {
    offsets.push_back(vesk::testing::Between(r.body, "bs:offset"));
    counts.push_back(vesk::testing::Between(r.body, "bs:count"));
    transactions.insert(vesk::testing::Between(r.body, "vesk:localTransactionId"));
    // The key is sent, escaped, and nowhere stored.
    EXPECT_NE(r.body.find("<apldef:apiKey>pipeline-api-key&amp;&lt;secret&gt;</apldef:apiKey>"), std::string::npos);
  }
  // Offsets advance by the count: 0, 100, 200. The count stays 100 even for the last page, which
  // holds only 250 − 200 = 50 documents.
  EXPECT_EQ(offsets, (std::vector<std::string>{"0", "100", "200"}));
  EXPECT_EQ(counts, (std::vector<std::string>{"100", "100", "100"}));
  EXPECT_EQ(transactions.size(), 3u);
}

// A document already stored as IN_PROCESS keeps that status when it reappears in a list. It is
// counted once, so 3 in total.
TEST_F(Workers, ListedDocumentsAlreadyStoredKeepTheirStatus) {
  const std::string e = Enterprise(1);
  sandbox().SetTotals(3, 0);
  models::VetDocument held = sandbox::MakeVetDocument(sandbox().dataset(), 1, 1);
  held.LocalStatus = std::string(kInProcess);
  ASSERT_FALSE(vetdocuments_->Store(held));
  // Completed applications are kept so that Only() can still read the final status.
  SetRunLevel([](models::RunLevelSettings& r) { r.RemoveCompletedApplications = false; });
  ASSERT_FALSE(QueueList(kGetVetDocumentList, e));
  RunPipeline();
  EXPECT_EQ(Only().Status, kCompleted);
  EXPECT_EQ(vetdocuments_->GetByUUID(e, held.UUID)->LocalStatus, kInProcess);
  EXPECT_EQ(vetdocuments_->GetNumberOfVetDocuments(e), 3);
}

TEST_F(Workers, AStockListIsMergedUnderItsEnterprise) {
  const std::string e = Enterprise(3);
  sandbox().SetTotals(0, 120);
  // At 50 per page, 120 entries take three submissions of 50, 50 and 20.
  ASSERT_FALSE(QueueList(kGetStockEntryList, e, 50));
  RunPipeline();
  EXPECT_FALSE(Locked(e, kGetStockEntryLock));
  const std::vector<models::StockEntry> stored = stockentries_->GetByEnterprise(e).value();
  ASSERT_EQ(stored.size(), 120u);
  for (const models::StockEntry& s : stored) EXPECT_EQ(s.EnterpriseGUID, e);
  EXPECT_EQ(sandbox().RequestsFor(kSubmit).size(), 3u);
}

// The sandbox answers IN_PROCESS three times. Each poll raises Attempts and keeps the raw result.
// The fourth poll completes the list, and the application is removed.
TEST_F(Workers, ResultsStillInProcessArePolledAgainAndCounted) {
  sandbox().SetInProcessPolls(3);
  sandbox().SetTotals(50, 0);  // one page
  ASSERT_FALSE(QueueList(kGetVetDocumentList, Enterprise(0)));
  app_->OutgoingCycle();
  for (int i = 0; i < 3; ++i) app_->AcceptedCycle();
  const models::Application a = Only();
  EXPECT_EQ(a.Status, kInProcess);
  EXPECT_EQ(a.Attempts, 3);
  EXPECT_NE(a.ResultRawXML.find("<apl:status>IN_PROCESS</apl:status>"), std::string::npos);
  app_->AcceptedCycle();
  EXPECT_TRUE(Applications().empty());
}

// For each list kind, a rejection keeps the service's error code and text verbatim and frees the
// lock. A new list of the same kind is then accepted again.
TEST_F(Workers, ARejectedListIsRecordedAndReleasesItsLock) {
  struct Case {
    std::string_view kind, operation, lock;
  } cases[] = {{kGetVetDocumentList, "getVetDocumentListRequest", kGetVetDocumentLock},
               {kGetStockEntryList, "getStockEntryListRequest", kGetStockEntryLock}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The store is emptied so that Only() sees just this case's application.
    ASSERT_FALSE(applications_->DeleteAll());
    sandbox().RejectNext(c.operation, "APLM0010", "Нет прав <доступа>");
    ASSERT_FALSE(QueueList(c.kind, Enterprise(0)));
    RunPipeline();
    const models::Application a = Only();
    EXPECT_EQ(a.Status, kRejected);
    EXPECT_EQ(a.ErrorCode, "APLM0010");
    EXPECT_EQ(a.ErrorValue, "Нет прав <доступа>");
    EXPECT_FALSE(Locked(Enterprise(0), c.lock));
    ASSERT_FALSE(QueueList(c.kind, Enterprise(0))) << "a new list is accepted";
  }
}

// MiscountNext makes the next page report a wrong count. The application ends WRONG_COUNT, the
// lock is freed, and neither store gets anything for enterprise 1.
TEST_F(Workers, AListPageThatMiscountsEndsWrongCountStoringNothing) {
  struct Case {
    std::string_view kind, operation, lock;
  } cases[] = {{kGetVetDocumentList, "getVetDocumentListRequest", kGetVetDocumentLock},
               {kGetStockEntryList, "getStockEntryListRequest", kGetStockEntryLock}};
  sandbox().SetTotals(30, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_FALSE(applications_->DeleteAll());
    sandbox().MiscountNext(c.operation);
    ASSERT_FALSE(QueueList(c.kind, Enterprise(1)));
    RunPipeline();
    EXPECT_EQ(Only().Status, kWrongCount);
    EXPECT_FALSE(Locked(Enterprise(1), c.lock));
  }
  EXPECT_EQ(vetdocuments_->GetNumberOfVetDocuments(Enterprise(1)), 0);
  EXPECT_EQ(stockentries_->GetNumberOfStockEntries(Enterprise(1)), 0);
}

// An HTTP 500 with an HTML body on submission marks the application UNPROCESSABLE and keeps that
// body as its response. It also marks the linked document UNPROCESSABLE and logs the status.
TEST_F(Workers, ARefusedSubmissionIsUnprocessableWithItsDocument) {
  const std::string e = Enterprise(0);
  models::VetDocument d = sandbox::MakeVetDocument(sandbox().dataset(), 0, 5);
  d.LocalStatus = std::string(kIncoming);
  ASSERT_FALSE(vetdocuments_->Store(d));
  // Passing the document links it to the application, so its LocalStatus follows the outcome.
  ASSERT_FALSE(app_->New("<vesk:processIncomingConsignmentRequest/>", kProcessIncoming, d.UUID, e, &d));
  sandbox().Inject(Injection::Status(500, "<html>busy</html>").On(std::string(kApplicationPath), std::string(kSubmit)));
  vesk::testing::CapturedLog log(log::Level::kError);
  app_->OutgoingCycle();
  const models::Application a = Only();
  EXPECT_EQ(a.Status, kUnprocessable);
  EXPECT_EQ(a.ResponseRawXML, "<html>busy</html>");
  EXPECT_EQ(vetdocuments_->GetByUUID(e, d.UUID)->LocalStatus, kUnprocessable);
  EXPECT_NE(log.Text().find("Outgoing Application request error, STATUS:500"), std::string::npos);
  app_->OutgoingCycle();
  // A second outgoing cycle makes no new submission.
  EXPECT_EQ(sandbox().RequestsFor(kSubmit).size(), 1u) << "an unprocessable application is not submitted again";
}

// With the wrong key, the service's fault text ends up in ResponseRawXML and the application
// becomes UNPROCESSABLE.
TEST_F(Workers, AWrongApiKeyGetsAFaultAndTheApplicationIsUnprocessable) {
  config::Settings().ApiKey = "not-the-key";
  ASSERT_FALSE(QueueList(kGetVetDocumentList, Enterprise(0)));
  app_->OutgoingCycle();
  const models::Application a = Only();
  EXPECT_EQ(a.Status, kUnprocessable);
  EXPECT_NE(a.ResponseRawXML.find("APLM0001: wrong API key"), std::string::npos);
}

TEST_F(Workers, AnUnreachableServiceLeavesTheApplicationToTheNextCycle) {
  ASSERT_FALSE(QueueList(kGetVetDocumentList, Enterprise(0)));
  const std::string reachable = config::Settings().URL_ApplicationService;
  // Port 1 on loopback has no listener, which gives a network error. The application stays
  // OUTGOING for the next cycle, and it is submitted once the URL is restored.
  config::Settings().URL_ApplicationService = "https://127.0.0.1:1/platform/services/2.1/ApplicationManagementService";
  vesk::testing::CapturedLog log(log::Level::kError);
  app_->OutgoingCycle();
  EXPECT_EQ(Only().Status, kOutgoing);
  EXPECT_NE(log.Text().find("Outgoing Application request error (network): "), std::string::npos);
  config::Settings().URL_ApplicationService = reachable;
  app_->OutgoingCycle();
  EXPECT_EQ(Only().Status, kAccepted);
}

TEST_F(Workers, AFailingPollLeavesTheApplicationAsItWas) {
  ASSERT_FALSE(QueueList(kGetVetDocumentList, Enterprise(0)));
  app_->OutgoingCycle();
  const models::Application before = Only();
  // One 503 on the receive path makes DoAcceptedApplicationRequest return the status line as its
  // error. Status and Attempts stay as they were, and a later run still finishes.
  sandbox().Inject(Injection::Html(503).On(std::string(kApplicationPath), std::string(kReceive)).Times(1));
  EXPECT_EQ(app_->DoAcceptedApplicationRequest(before).Text(), "Bad http status:503 Service Unavailable");
  EXPECT_EQ(Only().Status, kAccepted);
  EXPECT_EQ(Only().Attempts, 0);
  RunPipeline();
  EXPECT_TRUE(Applications().empty());
}

TEST_F(Workers, AResolvedDiscrepancyWithoutEntriesIsCompleted) {
  SetRunLevel([](models::RunLevelSettings& r) { r.RemoveCompletedApplications = false; });
  ASSERT_FALSE(app_->New("<vesk:resolveDiscrepancyRequest/>", kResolveDiscrepancy, "", Enterprise(0), nullptr));
  // RunPipeline's returned count stays below 10, so a discrepancy with no entries completes
  // without endless polling.
  EXPECT_LT(RunPipeline(), 10);
  EXPECT_EQ(Only().Status, kCompleted);
}

// An accepted consignment deletes its document from the store. A rejected one keeps the document
// with LocalStatus REJECTED.
TEST_F(Workers, AnAcceptedConsignmentRemovesItsDocumentAndARejectedOneMarksIt) {
  const std::string e = Enterprise(0);
  models::VetDocument accepted = sandbox::MakeVetDocument(sandbox().dataset(), 0, 1);
  models::VetDocument rejected = sandbox::MakeVetDocument(sandbox().dataset(), 0, 2);
  for (models::VetDocument* d : {&accepted, &rejected}) {
    d->LocalStatus = std::string(kIncoming);
    ASSERT_FALSE(vetdocuments_->Store(*d));
  }
  ASSERT_FALSE(app_->New("<vesk:processIncomingConsignmentRequest/>", kProcessIncoming, accepted.UUID, e, &accepted));
  RunPipeline();
  EXPECT_TRUE(vetdocuments_->GetByUUID(e, accepted.UUID).error().SameAs(models::ErrNotFound()));
  // Only the next processIncomingConsignmentRequest is rejected.
  sandbox().RejectNext("processIncomingConsignmentRequest", "APLM0012", "отказ");
  ASSERT_FALSE(app_->New("<vesk:processIncomingConsignmentRequest/>", kProcessIncoming, rejected.UUID, e, &rejected));
  RunPipeline();
  EXPECT_EQ(vetdocuments_->GetByUUID(e, rejected.UUID)->LocalStatus, kRejected);
  EXPECT_EQ(Only().Status, kRejected);
}

TEST_F(Workers, DocumentsOfAForeignEnterpriseAreSkipped) {
  // The sandbox lists documents for the enterprise asked for; one that is
  // not an own enterprise gets a lock-free list whose documents are refused.
  sandbox().SetTotals(2, 0);
  vesk::testing::CapturedLog log(log::Level::kError);
  // The application is stored by hand instead of through QueueList, so no lock is taken for the
  // foreign Enterprise(7). Its listed documents are refused with the logged warning, and the
  // application still finishes and is removed.
  models::Application a;
  a.Id = "foreign";
  a.Type = std::string(kGetVetDocumentList);
  a.EnterpriseGUID = Enterprise(7);
  a.Status = std::string(kOutgoing);
  a.IssuerId = sandbox().issuer();
  a.ApiKey = std::string(models::kApiKeyMask);
  a.DataRawXML = ListBody("getVetDocumentListRequest", Enterprise(7), 100);
  a.RequestRawXML = SubmissionEnvelope(a);
  ASSERT_FALSE(applications_->Store(a));
  RunPipeline();
  EXPECT_NE(log.Text().find("!!!!! НАЙДЕНЫ ВСД ДЛЯ НЕАКТИВНОЙ ПЛОЩАДКИ, ЛИБО ПЛОЩАДКИ ДВОЙНИКА  !!!!!"),
            std::string::npos);
  EXPECT_TRUE(Applications().empty());
}

}  // namespace
}  // namespace vesk::application::testing
