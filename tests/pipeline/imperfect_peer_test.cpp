// The two workers against a service that misbehaves as a real one can:
// list pages that do not move forward, faults and unreadable answers with
// HTTP 200, refusals that quote the request, other time forms. Every
// application must reach an end, never be sent twice, and never store the
// API key.
#include <algorithm>
#include <set>

#include "pipeline/fixture.h"
#include "sandbox/documents.h"

namespace vesk::application::testing {
namespace {

using myBusinessEntity::kGetStockEntryLock;
using myBusinessEntity::kGetVetDocumentLock;

class ImperfectPeer : public Pipeline {
 protected:
  // A clean slate (no injections, requests or applications) and the
  // acceptance of incoming document n of enterprise 0 queued.
  models::VetDocument FreshAcceptance(uint64_t n) {
    sandbox().ClearInjections();
    sandbox().ClearRequests();
    EXPECT_FALSE(applications_->DeleteAll());
    models::VetDocument d = sandbox::MakeVetDocument(sandbox().dataset(), 0, n);
    d.LocalStatus = std::string(kIncoming);
    EXPECT_FALSE(vetdocuments_->Store(d));
    EXPECT_FALSE(
        app_->New("<vesk:processIncomingConsignmentRequest/>", kProcessIncoming, d.UUID, Enterprise(0), &d));
    return d;
  }
};

struct ListKind {
  std::string_view kind, lock;
};
constexpr ListKind kLists[] = {{kGetVetDocumentList, kGetVetDocumentLock}, {kGetStockEntryList, kGetStockEntryLock}};

Injection OnSubmit(Injection i) { return std::move(i.On(std::string(kApplicationPath), std::string(kSubmit))); }
Injection OnReceive(Injection i) { return std::move(i.On(std::string(kApplicationPath), std::string(kReceive))); }

TEST_F(ImperfectPeer, AListPageThatDoesNotMoveForwardEndsTheListAndReleasesItsLock) {
  struct Case {
    std::string name;
    Injection lie;
    size_t submissions;  // the page that does not move forward is the last one asked for
    std::string why;
  } cases[] = {
      {"every page at offset 0", OnReceive(Injection::Lie().Offset(0)), 2,
       "the page asked for at offset 100 came at offset 0"},
      // Added to the count in 32 bits, the offset would overflow.
      {"an offset at the top of 32 bits", OnReceive(Injection::Lie().Offset(2147483647)), 1,
       "the page asked for at offset 0 came at offset 2147483647"},
      {"an empty page before the total", OnReceive(Injection::Lie().Count(0).Records(0)), 1,
       "an empty page at offset 0 of 250"},
  };
  sandbox().SetTotals(250, 250);
  for (const Case& c : cases) {
    for (const ListKind& l : kLists) {
      SCOPED_TRACE(c.name + " " + std::string(l.kind));
      sandbox().ClearInjections();
      sandbox().ClearRequests();
      sandbox().Inject(c.lie);
      const std::string e = Enterprise(0);
      vesk::testing::CapturedLog log(log::Level::kError);
      ASSERT_FALSE(QueueList(l.kind, e));
      EXPECT_LT(RunPipeline(), 10) << "the list ends";
      EXPECT_EQ(sandbox().RequestsFor(kSubmit).size(), c.submissions);
      const models::Application a = Only();
      EXPECT_EQ(a.Status, kWrongCount);
      EXPECT_NE(a.ErrorValue.find(c.why), std::string::npos) << a.ErrorValue;
      EXPECT_NE(log.Text().find(c.why), std::string::npos) << log.Text();
      EXPECT_FALSE(Locked(e, l.lock));
      ASSERT_FALSE(applications_->DeleteAll());
    }
  }
}

// A submission answered, whatever the answer, is never sent again; one
// whose answer carries no application or cannot be read ends UNPROCESSABLE
// with its acceptance's document.
TEST_F(ImperfectPeer, ASubmissionAnsweredWithoutAnApplicationEndsUnprocessableAndIsNotSentAgain) {
  struct Case {
    std::string name;
    Injection answer;
    std::string kept;  // in the application's error text
  } cases[] = {
      {"a fault with 200", OnSubmit(Injection::Fault("Нет такой операции", "Client").HttpStatus(200)),
       "no application status: SOAP fault"},
      {"an HTML page with 200", OnSubmit(Injection::Html(200)), ""},
  };
  const std::string e = Enterprise(0);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const models::VetDocument d = FreshAcceptance(10 + n++);
    sandbox().Inject(c.answer);
    app_->OutgoingCycle();
    app_->OutgoingCycle();
    EXPECT_EQ(sandbox().RequestsFor(kSubmit).size(), 1u);
    const models::Application a = Only();
    EXPECT_EQ(a.Status, kUnprocessable);
    EXPECT_FALSE(a.ResponseRawXML.empty()) << "the answer's text is kept";
    EXPECT_FALSE(a.ErrorValue.empty());
    EXPECT_NE(a.ErrorValue.find(c.kept), std::string::npos) << a.ErrorValue;
    EXPECT_EQ(vetdocuments_->GetByUUID(e, d.UUID)->LocalStatus, kUnprocessable);
  }
  EXPECT_NE(Only().ResponseRawXML.find("html"), std::string::npos);
}

TEST_F(ImperfectPeer, ARefusedListKeepsItsLockForTheOperator) {
  sandbox().Inject(OnSubmit(Injection::Fault().HttpStatus(200)));
  ASSERT_FALSE(QueueList(kGetStockEntryList, Enterprise(1)));
  app_->OutgoingCycle();
  EXPECT_EQ(Only().Status, kUnprocessable);
  EXPECT_TRUE(Locked(Enterprise(1), kGetStockEntryLock));
}

// A fault with 200 on a result poll is no completion: the acceptance's
// document stays until the service says the consignment was accepted.
TEST_F(ImperfectPeer, AResultUnreadableThreeTimesInARowEndsUnprocessableWithItsDocument) {
  struct Case {
    std::string name;
    Injection answer;
  } cases[] = {
      {"a fault with 200", OnReceive(Injection::Fault("Сервис недоступен").HttpStatus(200))},
      {"an HTML page with 200", OnReceive(Injection::Html(200))},
  };
  const std::string e = Enterprise(0);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const models::VetDocument d = FreshAcceptance(20 + n++);
    app_->OutgoingCycle();
    sandbox().Inject(c.answer);
    vesk::testing::CapturedLog log(log::Level::kError);
    for (int poll = 1; poll < kUnreadablePolls; ++poll) {
      app_->AcceptedCycle();
      const models::Application a = Only();
      EXPECT_EQ(a.Status, kAccepted);
      EXPECT_EQ(a.Count, poll) << "unreadable polls in a row";
      EXPECT_EQ(a.Attempts, 0);
      EXPECT_EQ(vetdocuments_->GetByUUID(e, d.UUID)->LocalStatus, kInProcess);
    }
    app_->AcceptedCycle();
    const models::Application a = Only();
    EXPECT_EQ(a.Status, kUnprocessable);
    EXPECT_FALSE(a.ErrorValue.empty());
    EXPECT_FALSE(a.ResultRawXML.empty());
    EXPECT_EQ(vetdocuments_->GetByUUID(e, d.UUID)->LocalStatus, kUnprocessable);
    EXPECT_NE(log.Text().find("it ends UNPROCESSABLE"), std::string::npos) << log.Text();
    app_->AcceptedCycle();
    EXPECT_EQ(sandbox().RequestsFor(kReceive).size(), static_cast<size_t>(kUnreadablePolls));
  }
}

TEST_F(ImperfectPeer, AReadableResultEndsARowOfUnreadableOnes) {
  sandbox().SetTotals(5, 0);
  ASSERT_FALSE(QueueList(kGetVetDocumentList, Enterprise(3)));
  app_->OutgoingCycle();
  // Twice a row one short of the end, with the result still in process
  // between them: the second row starts from 0 again.
  sandbox().Inject(OnReceive(Injection::Html(200)).Times(kUnreadablePolls - 1));
  for (int poll = 1; poll < kUnreadablePolls; ++poll) app_->AcceptedCycle();
  EXPECT_EQ(Only().Count, kUnreadablePolls - 1);
  app_->AcceptedCycle();
  EXPECT_EQ(Only().Status, kInProcess);
  EXPECT_EQ(Only().Count, 0);
  EXPECT_EQ(Only().Attempts, 1);
  sandbox().Inject(OnReceive(Injection::Html(200)).Times(kUnreadablePolls - 1));
  for (int poll = 0; poll < kUnreadablePolls; ++poll) app_->AcceptedCycle();
  EXPECT_TRUE(Applications().empty()) << "completed and removed";
  EXPECT_EQ(vetdocuments_->GetNumberOfVetDocuments(Enterprise(3)), 5);
}

// The remote schema allows every lexical form of xsd:dateTime; a document
// list and an acceptance complete whichever form the service writes.
TEST_F(ImperfectPeer, TheWholeRoadCompletesWithTimesInEveryForm) {
  const std::string e = Enterprise(1);
  sandbox().SetTotals(3, 0);
  for (const std::string form : {"Z", "fraction", "offset", "zfraction"}) {
    SCOPED_TRACE(form);
    sandbox().ClearInjections();
    sandbox().Inject(Injection::TimeForm(form));
    ASSERT_FALSE(vetdocuments_->DeleteAll(e));
    ASSERT_FALSE(QueueList(kGetVetDocumentList, e));
    EXPECT_LT(RunPipeline(), 10);
    EXPECT_TRUE(Applications().empty());
    ASSERT_EQ(vetdocuments_->GetNumberOfVetDocuments(e), 3);
    models::VetDocument d = vetdocuments_->GetByEnterprise(e)->front();
    ASSERT_FALSE(app_->New("<vesk:processIncomingConsignmentRequest/>", kProcessIncoming, d.UUID, e, &d));
    EXPECT_LT(RunPipeline(), 10);
    EXPECT_TRUE(Applications().empty());
    EXPECT_TRUE(vetdocuments_->GetByUUID(e, d.UUID).error().SameAs(models::ErrNotFound())) << "utilized";
  }
}

TEST_F(ImperfectPeer, ARefusalQuotingTheRequestStoresNoApiKey) {
  struct Case {
    std::string name;
    Injection quote;
    std::string models::Application::*text;
  } cases[] = {
      {"submission", OnSubmit(Injection::Quote(500)), &models::Application::ResponseRawXML},
      {"result", OnReceive(Injection::Quote().HttpStatus(200)), &models::Application::ResultRawXML},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox().ClearInjections();
    ASSERT_FALSE(applications_->DeleteAll());
    ASSERT_FALSE(QueueList(kGetVetDocumentList, Enterprise(0)));
    sandbox().Inject(c.quote);
    app_->OutgoingCycle();
    app_->AcceptedCycle();
    const models::Application a = Only();
    // The key holds "secret" in every form it may take: as configured,
    // escaped as sent, escaped again inside the fault.
    EXPECT_NE((a.*c.text).find(models::kApiKeyMask), std::string::npos) << a.*c.text;
    for (const models::Application& seen : {a, app_->GetByID(a.Id).value()}) {
      for (const std::string* raw : {&seen.ResponseRawXML, &seen.ResultRawXML, &seen.ErrorValue}) {
        EXPECT_EQ(raw->find("secret"), std::string::npos) << *raw;
      }
    }
    ASSERT_FALSE(mybe_->UnLockEnterprise(Enterprise(0), kGetVetDocumentLock));
  }
}

TEST_F(ImperfectPeer, EmptyingTheQueueReleasesTheLocksOfItsLists) {
  sandbox().SetTotals(250, 250);
  for (const ListKind& l : kLists) ASSERT_FALSE(QueueList(l.kind, Enterprise(0)));
  app_->OutgoingCycle();  // both in flight on the remote side
  ASSERT_FALSE(QueueList(kGetStockEntryList, Enterprise(3)));
  ASSERT_FALSE(app_->DeleteAll());
  EXPECT_TRUE(Applications().empty());
  for (const ListKind& l : kLists) {
    EXPECT_FALSE(Locked(Enterprise(0), l.lock)) << l.kind;
    EXPECT_FALSE(Locked(Enterprise(3), l.lock)) << l.kind;
    EXPECT_FALSE(QueueList(l.kind, Enterprise(0))) << "a new list is accepted";
  }
}

class StaleStock : public Pipeline {
 protected:
  // One stock list through the pipeline, `page` entries a page, the service
  // holding `held` entries of the enterprise.
  void FetchStock(uint64_t held, int page) {
    sandbox().SetTotals(0, held, e_);
    ASSERT_FALSE(QueueList(kGetStockEntryList, e_, page));
    EXPECT_LT(RunPipeline(), 20);
  }
  std::set<std::string> Stored() {
    std::set<std::string> out;
    const Result<std::vector<models::StockEntry>> stored = stockentries_->GetByEnterprise(e_);
    for (const models::StockEntry& s : stored.value()) out.insert(s.GUID);
    return out;
  }

  const std::string e_ = Enterprise(3);
};

TEST_F(StaleStock, EntriesNoCompleteListHoldsAnyMoreAreRemoved) {
  FetchStock(120, 50);
  const std::set<std::string> before = Stored();
  ASSERT_EQ(before.size(), 120u);
  FetchStock(70, 50);
  const std::set<std::string> after = Stored();
  EXPECT_EQ(after.size(), 70u);
  EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
  FetchStock(0, 50);
  EXPECT_TRUE(Stored().empty()) << "a complete, empty list: nothing is left in stock";
  EXPECT_FALSE(Locked(e_, kGetStockEntryLock));
}

TEST_F(StaleStock, AListCutShortRemovesNothing) {
  FetchStock(120, 50);
  // A list of two pages whose second page is rejected.
  sandbox().SetTotals(0, 30, e_);
  ASSERT_FALSE(QueueList(kGetStockEntryList, e_, 20));
  app_->OutgoingCycle();
  app_->AcceptedCycle();
  app_->AcceptedCycle();  // the first page merged, the second queued
  sandbox().RejectNext("getStockEntryListRequest", "APLM0010", "отказ");
  RunPipeline();
  EXPECT_EQ(Only().Status, kRejected);
  EXPECT_EQ(Stored().size(), 120u);

  // A list cut by a page that miscounts, then one that does not start at
  // offset 0 (queued by hand at its second page): neither removes anything.
  ASSERT_FALSE(applications_->DeleteAll());
  sandbox().MiscountNext("getStockEntryListRequest");
  ASSERT_FALSE(QueueList(kGetStockEntryList, e_, 20));
  RunPipeline();
  EXPECT_EQ(Only().Status, kWrongCount);
  ASSERT_FALSE(applications_->DeleteAll());
  ASSERT_FALSE(app_->New(ListBody("getStockEntryListRequest", e_, 20, 20), kGetStockEntryList, "", e_, nullptr));
  RunPipeline();
  EXPECT_TRUE(Applications().empty());
  EXPECT_EQ(Stored().size(), 120u);

  FetchStock(30, 20);
  EXPECT_EQ(Stored().size(), 30u) << "a complete list after them removes the rest";
}

// A completed stock result that holds no list says nothing of the stock: it
// is unreadable, and after three such polls the list ends with the stock
// as it was.
TEST_F(StaleStock, ACompletedResultWithoutItsListClearsNothing) {
  FetchStock(120, 50);
  ASSERT_EQ(Stored().size(), 120u);
  sandbox().SetInProcessPolls(0);
  sandbox().Inject(vesk::testing::Injection::Status(
                       200,
                       "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
                       "<receiveApplicationResultResponse><application><status>COMPLETED</status><result/>"
                       "</application></receiveApplicationResultResponse></S:Body></S:Envelope>",
                       "text/xml")
                       .On("", "receiveApplicationResultRequest"));
  ASSERT_FALSE(QueueList(kGetStockEntryList, e_, 50));
  app_->OutgoingCycle();
  for (int i = 0; i < kUnreadablePolls; ++i) app_->AcceptedCycle();
  EXPECT_EQ(Only().Status, kUnprocessable);
  EXPECT_NE(Only().ErrorValue.find("holds no list"), std::string::npos) << Only().ErrorValue;
  EXPECT_EQ(Stored().size(), 120u);
}

}  // namespace
}  // namespace vesk::application::testing
