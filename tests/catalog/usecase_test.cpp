// The catalog use cases against the sandbox: the requests they send, how
// they page, what they keep of changes, single records and their semaphore.
#include "catalog/usecase/catalog_usecase.h"

#include <set>
#include <thread>

#include "catalog/fixture.h"
#include "sandbox/generate.h"
#include "sandbox/identity.h"

namespace vesk::catalog::testing {
namespace {

using UsecaseTest = CatalogFixture;

// The namespace URIs from which the expected bodies are built. The three requests bind different
// prefixes in a different order: base and dt in the list request, bs in the other two. So each
// body is compared whole, not by fragments.
const std::string kSoap = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kWs = "http://api.vesk.example/schema/cdm/registry/ws-definitions/v2";
const std::string kBase = "http://api.vesk.example/schema/cdm/base";
const std::string kDictionary = "http://api.vesk.example/schema/cdm/dictionary/v2";

// GetList, GetChangesList and GetByGUID each send exactly one request here. With 3 units and a
// page size of 100, the first list page already reaches the total. So a fourth request would mean
// the list paged on past it.
TEST_F(UsecaseTest, TheThreeRequestsAreSentByteForByte) {
  auto units = Make<UnitCatalog>();
  sandbox().SetSize("units", 3);
  ASSERT_FALSE(units->GetList());
  // The offset of 3 * 3600 = 10800 seconds must come out as +03:00 in the beginDate of the changes
  // request, with no conversion to UTC.
  ASSERT_FALSE(units->SetSyncTime(models::VeskTime::Date(2025, 3, 4, 5, 6, 7, 0, 3 * 3600)));
  ASSERT_FALSE(units->GetChangesList());
  // No unit has this GUID, so the answer holds no record and is reported as an empty struct error.
  // Its request is still the third one sent.
  EXPECT_EQ(units->GetByGUID("a<b&'c").error().Text(), "usecase GetUnitGUID empty struct error");

  std::vector<ReceivedRequest> seen = sandbox().Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].body,
            "<soapenv:Envelope xmlns:soapenv=\"" + kSoap + "\" xmlns:ws=\"" + kWs + "\" xmlns:base=\"" + kBase +
                "\" xmlns:dt=\"" + kDictionary +
                "\"><soapenv:Header/><soapenv:Body><ws:getUnitListRequest><base:listOptions><base:count>100"
                "</base:count><base:offset>0</base:offset></base:listOptions></ws:getUnitListRequest>"
                "</soapenv:Body></soapenv:Envelope>");
  EXPECT_EQ(seen[1].body,
            "<soapenv:Envelope xmlns:soapenv=\"" + kSoap + "\" xmlns:ws=\"" + kWs + "\" xmlns:bs=\"" + kBase +
                "\"><soapenv:Header/><soapenv:Body><ws:getUnitChangesListRequest><bs:listOptions><bs:count>100"
                "</bs:count><bs:offset>0</bs:offset></bs:listOptions><bs:updateDateInterval><bs:beginDate>"
                "2025-03-04T05:06:07+03:00</bs:beginDate></bs:updateDateInterval></ws:getUnitChangesListRequest>"
                "</soapenv:Body></soapenv:Envelope>");
  // The GUID is written into bs:guid escaped: < becomes &lt;, & becomes &amp; and ' becomes &#39;.
  EXPECT_EQ(seen[2].body, "<soapenv:Envelope xmlns:bs=\"" + kBase + "\" xmlns:ws=\"" + kWs + "\" xmlns:soapenv=\"" +
                              kSoap +
                              "\"><soapenv:Header/><soapenv:Body><ws:getUnitByGuidRequest><bs:guid>a&lt;b&amp;&#39;c"
                              "</bs:guid></ws:getUnitByGuidRequest></soapenv:Body></soapenv:Envelope>");
}

// Each catalog calls the service of its own Settings field, with its own operations.
TEST_F(UsecaseTest, EachCatalogCallsItsOwnServiceOnTheSelectedEndpoint) {
  // Each case pairs a call with the service path and operation it must produce. Only the outgoing
  // request is checked, so the call's own error is discarded.
  struct Case {
    std::function<Error()> call;
    std::string path, operation;
  } cases[] = {
      {[&] { return Make<EnterpriseCatalog>()->GetByGUID("x").error(); }, "EnterpriseService", "getEnterpriseByGuidRequest"},
      {[&] { return Make<BusinessEntityCatalog>()->GetByGUID("x").error(); }, "EnterpriseService",
       "getBusinessEntityByGuidRequest"},
      {[&] { return Make<CountryCatalog>()->GetList(); }, "IkarService", "getAllCountryListRequest"},
      {[&] { return Make<RegionCatalog>()->GetChangesList(); }, "IkarService", "getRegionChangesListRequest"},
      {[&] { return Make<UnitCatalog>()->GetByGUID("x").error(); }, "DictionaryService", "getUnitByGuidRequest"},
      {[&] { return Make<PurposeCatalog>()->GetList(); }, "DictionaryService", "getPurposeListRequest"},
  };
  for (Case& c : cases) {
    // Cleared per case so that seen[0] is the first request of this case and not of an earlier
    // one.
    sandbox().ClearRequests();
    (void)c.call();
    std::vector<ReceivedRequest> seen = sandbox().Requests();
    ASSERT_FALSE(seen.empty()) << c.operation;
    // The target is the fixed services prefix plus the catalog's service name. Country and region
    // share IkarService, and enterprise and business entity share EnterpriseService.
    EXPECT_EQ(seen[0].target, "/platform/services/2.1/" + c.path) << c.operation;
    EXPECT_NE(seen[0].body.find("<ws:" + c.operation + ">"), std::string::npos) << seen[0].body;
  }
}

// With 250 records and pages of 100, the offsets run 0, 100, 200. The last page carries 50 records
// and 200 + 50 reaches the total, so no fourth request follows. The count asked for stays 100 even
// on the short last page.
TEST_F(UsecaseTest, AFullSynchronisationPagesByThePageSizeUntilTheTotalIsReached) {
  auto entities = Make<BusinessEntityCatalog>();
  // Read before the sync so that the later check can show GetList moved the sync time forward.
  const models::VeskTime initial = entities->FetchSyncTime().value();
  CapturedLog log(log::Level::kInfo);
  ASSERT_FALSE(entities->GetList());

  std::vector<std::string> offsets, counts;
  for (const ReceivedRequest& r : sandbox().RequestsFor("getBusinessEntityListRequest")) {
    offsets.push_back(Between(r.body, "base:offset"));
    counts.push_back(Between(r.body, "base:count"));
  }
  EXPECT_EQ(offsets, (std::vector<std::string>{"0", "100", "200"}));
  EXPECT_EQ(counts, (std::vector<std::string>{"100", "100", "100"}));
  std::vector<models::BusinessEntity> stored = entities->FetchAll().value();
  ASSERT_EQ(stored.size(), 250u);
  std::set<std::string> guids;
  for (const auto& e : stored) guids.insert(e.GUID);
  // Every sandbox GUID from index 0 to 249 is stored exactly once. Together with the size of 250,
  // this rules out a record lost or doubled at a page boundary.
  for (uint64_t i = 0; i < 250; ++i) EXPECT_EQ(guids.count(sandbox().Guid("businessEntities", i)), 1u) << i;
  EXPECT_TRUE(entities->FetchSyncTime()->After(initial));
  // The logged numbers are those of the last page: total 250, count 50, offset 200.
  EXPECT_NE(log.Text().find("Unmarshall BusinessEntitiesList total/count/offset:250 50 200"), std::string::npos)
      << log.Text();
}

// Both an empty catalog and one SOAP fault end the list after its first request without an error.
// The store stays empty, and the sync time is still moved from 2020 to a present time.
TEST_F(UsecaseTest, AnEmptyCatalogOrASoapFaultEndsTheSynchronisationAfterOneRequest) {
  for (bool fault : {false, true}) {
    // Clears the previous iteration's injection, size and recorded requests, so each case starts
    // from the same sandbox.
    sandbox().Reset();
    if (fault) {
      // Times(1) faults only the first request, so any second request would succeed and be
      // counted.
      sandbox().Inject(Injection::Fault().Times(1));
    } else {
      sandbox().SetSize("countries", 0);
    }
    auto countries = Make<CountryCatalog>();
    ASSERT_FALSE(countries->SetSyncTime(models::VeskTime::Date(2020, 1, 1, 0, 0, 0, 0, 0)));
    ASSERT_FALSE(countries->GetList()) << fault;
    EXPECT_EQ(sandbox().Requests().size(), 1u) << fault;
    EXPECT_EQ(countries->FetchAllBlob()->str(), "[]") << fault;
    EXPECT_TRUE(countries->FetchSyncTime()->After(models::VeskTime::Date(2025, 1, 1, 0, 0, 0, 0, 0))) << fault;
  }
}

// An HTML 503 answer and a 200 answer that is not an envelope both fail at unmarshalling. An
// unreachable address fails at HTTP. None of them stores a record or moves the sync time.
TEST_F(UsecaseTest, AnswersThatAreNotEnvelopesOrDoNotComeStopTheSynchronisation) {
  auto units = Make<UnitCatalog>();
  const models::VeskTime initial = units->FetchSyncTime().value();
  struct Case {
    Injection injection;
    std::string text;
  } cases[] = {
      {Injection::Html(503),
       "usecase GetUnitList xml unmarshall error: \n\tusecase UnmarshallGetUnitsListResponse xml error: \n\t"},
      {Injection::Status(200, "<notAnEnvelope/>", "text/xml"),
       "usecase GetUnitList xml unmarshall error: \n\tusecase UnmarshallGetUnitsListResponse xml error: \n\t"},
  };
  for (Case& c : cases) {
    sandbox().Inject(c.injection.Times(1));
    Error err = units->GetList();
    // rfind(text, 0) == 0 is a prefix test; the parser's own message after the last tab is not
    // pinned.
    EXPECT_EQ(err.Text().rfind(c.text, 0), 0u) << err.Text();
  }
  // Port 1 on the loopback address gives a connection that fails. Settings() is changed in place,
  // and both later unit calls use this address.
  config::Settings().URL_UnitService = "https://127.0.0.1:1/platform/services/2.1/DictionaryService";
  EXPECT_EQ(units->GetChangesList().Text().rfind(
                "usecase GetUnitChangesList http error: \n\tPost \"https://127.0.0.1:1/platform/", 0),
            0u);
  EXPECT_EQ(units->GetByGUID("g").error().Text().rfind("usecase GetUnitByGUID http error: \n\tPost \"", 0), 0u);
  EXPECT_EQ(units->FetchAllBlob()->str(), "[]");
  // Equal to the value read before any call: no failing call advanced the sync time.
  EXPECT_EQ(units->FetchSyncTime().value(), initial);
}

// Every record the changes list holds as its last and active version is
// stored as that version; a last version that is inactive is not stored.
TEST_F(UsecaseTest, AChangesSynchronisationKeepsLastVersionsAndDropsInactiveOnes) {
  auto entities = Make<BusinessEntityCatalog>();
  CapturedLog log(log::Level::kInfo);
  ASSERT_FALSE(entities->GetChangesList());  // since the initial sync time: every planned change
  const sandbox::Dataset& d = sandbox().dataset();
  const uint64_t size = d.size(sandbox::Catalog::kBusinessEntities);
  int stored = 0, dropped = 0;
  // For each dataset record, CurrentRecord gives its last planned version. If that version is
  // inactive, it must be absent from the store. If it is active and stored, it must carry that
  // version's UUID.
  for (uint64_t i = 0; i < size; ++i) {
    const models::BusinessEntity current = sandbox::CurrentRecord<models::BusinessEntity>(d, i);
    Result<std::string> got = entities->FetchByGUIDBlob(current.GUID);  // the store alone
    if (!current.Active) {
      EXPECT_FALSE(got.ok()) << i;
      ++dropped;
    } else if (got.ok()) {
      EXPECT_NE(got->find("\"UUID\":\"" + current.UUID + "\""), std::string::npos)
          << "an older version was kept for " << i;
      ++stored;
    }
  }
  // Both counters must be positive, so the dataset has to exercise the kept branch and the dropped
  // branch.
  EXPECT_GT(stored, 0);
  EXPECT_GT(dropped, 0);
  const std::string text = log.Text();
  EXPECT_NE(text.find("Syncing BusinessEntities since: "), std::string::npos) << text;
  EXPECT_NE(text.find("Unmarshall BusinessEntityChangesList total/count/offset:"), std::string::npos) << text;
  EXPECT_NE(text.find("non active BusinessEntity deleted from bucket"), std::string::npos) << text;
  EXPECT_NE(text.find("BusinessEntities have been synced "), std::string::npos) << text;
}

// After a full list, the sync time is set back an hour. One unit is renamed and another deleted at
// the sandbox. One changes sync must then apply the rename and remove the deleted unit, leaving
// one record fewer.
TEST_F(UsecaseTest, AChangeAndADeletionMadeAtTheServiceArriveWithTheNextChangesSynchronisation) {
  auto units = Make<UnitCatalog>();
  ASSERT_FALSE(units->GetList());
  const size_t before = units->FetchAll()->size();
  const std::string changed = sandbox().Guid("units", 1);
  const std::string deleted = sandbox().Guid("units", 2);
  ASSERT_TRUE(units->FetchByGUID(deleted).ok());
  // The begin date lies an hour before the change and deletion made next, so both fall inside the
  // interval asked for.
  ASSERT_FALSE(units->SetSyncTime(models::VeskTime::Now().AddSeconds(-3600)));
  sandbox().Change("units", changed, R"({"Name":"renamed at the service"})");
  sandbox().Delete("units", deleted);
  ASSERT_FALSE(units->GetChangesList());

  EXPECT_EQ(units->FetchByGUIDBlob(changed).ok(), true);
  EXPECT_NE(units->FetchByGUIDBlob(changed)->find("\"Name\":\"renamed at the service\""), std::string::npos);
  // The error chain ends in the store's NOT FOUND, so the deleted unit was removed from the store
  // itself.
  EXPECT_EQ(units->FetchByGUIDBlob(deleted).error().Text(),
            "usecase FetchByGUID error: \n\tfunc FetchByGUIDBytes - db.View error: \n\tNOT FOUND");
  EXPECT_EQ(units->FetchAll()->size(), before - 1);
}

// The first FetchByGUID asks the service and stores the answer. The second is answered from the
// store, so the sandbox sees one getRegionByGuidRequest. A GUID that the service does not know
// yields an error and stores nothing.
TEST_F(UsecaseTest, ASingleRecordIsFetchedOnceAndThenServedFromTheStore) {
  auto regions = Make<RegionCatalog>();
  const std::string guid = sandbox().Guid("regions", 4);
  Result<models::Region> first = regions->FetchByGUID(guid);
  Result<models::Region> second = regions->FetchByGUID(guid);
  ASSERT_TRUE(first.ok()) << first.error().Text();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->UUID, sandbox::CurrentRecord<models::Region>(sandbox().dataset(), 4).UUID);
  EXPECT_EQ(second->UUID, first->UUID);
  EXPECT_EQ(sandbox().RequestsFor("getRegionByGuidRequest").size(), 1u);

  Result<models::Region> missing = regions->FetchByGUID("no-such-guid");
  EXPECT_EQ(missing.error().Text(), "usecase FetchByGUID error: \n\tusecase GetRegionGUID empty struct error");
  // Only the one region fetched earlier is in the store, so the failed lookup added no empty
  // record.
  EXPECT_EQ(regions->FetchAll()->size(), 1u) << "nothing stored for the missing record";
}

// Two unit fetches by GUID pass through one semaphore, and a country fetch is not held by it.
// While the first unit request is delayed at the service, the second waits at the semaphore. The
// country request goes out meanwhile, and the second unit request follows only after the first
// finishes.
TEST_F(UsecaseTest, OneByGUIDFetchPerCatalogReachesTheServiceAtATime) {
  auto units = Make<UnitCatalog>();
  auto countries = Make<CountryCatalog>();
  const std::string u0 = sandbox().Guid("units", 0), u1 = sandbox().Guid("units", 1);
  // Only the first getUnitByGuidRequest is held up, so the second unit fetch is answered at once
  // once it is sent.
  sandbox().Inject(Injection::Delay(3000).On("", "getUnitByGuidRequest").Times(1));
  CapturedLog log(log::Level::kTrace);
  // Counts the trace lines for semaphore acquisition; a count of 2 means the second unit fetch has
  // reached the semaphore.
  auto acquiring = [&] {
    const std::string t = log.Text();
    size_t n = 0;
    for (auto at = t.find("acquiring semaphore"); at != std::string::npos; at = t.find("acquiring semaphore", at + 1)) ++n;
    return n;
  };

  std::thread first([&] { EXPECT_TRUE(units->GetByGUID(u0).ok()); });
  // Waiting for the first request to reach the sandbox makes u0 the fetch that holds the
  // semaphore, before the second thread starts.
  ASSERT_TRUE(WaitUntil([&] { return sandbox().RequestsFor("getUnitByGuidRequest").size() == 1; }));
  std::thread second([&] { EXPECT_TRUE(units->GetByGUID(u1).ok()); });
  ASSERT_TRUE(WaitUntil([&] { return acquiring() == 2; }));
  // The first unit fetch is still held up at the service; a country goes out beside it.
  EXPECT_TRUE(countries->GetByGUID(sandbox().Guid("countries", 0)).ok());
  std::vector<ReceivedRequest> during = sandbox().Requests();
  first.join();
  second.join();

  // Only u0 and the country went out while the first fetch was held, so u1 waited at the semaphore
  // and not at the service. Its request comes third.
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(Between(during[0].body, "bs:guid"), u0);
  EXPECT_NE(during[1].body.find("getCountryByGuidRequest"), std::string::npos);
  std::vector<ReceivedRequest> all = sandbox().Requests();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(Between(all[2].body, "bs:guid"), u1);
}

// At trace level, the list exchange is written to the log and the by-GUID exchange to stderr. The
// kPassword value appears in neither.
TEST_F(UsecaseTest, WireLogsShowRequestsAndAnswersButNeverThePassword) {
  auto purposes = Make<PurposeCatalog>();
  // The global level is raised for these calls and set back to info afterwards, since Settings()
  // is shared with the other tests.
  config::Settings().LogLevel = log::Level::kTrace;
  std::string text, diagnostics;
  {
    vesk::testing::CapturedStderr err;
    CapturedLog log(log::Level::kTrace);
    ASSERT_FALSE(purposes->GetList());
    ASSERT_TRUE(purposes->GetByGUID(sandbox().Guid("purposes", 0)).ok());
    text = log.Text();
    diagnostics = err.Text();
  }
  config::Settings().LogLevel = log::Level::kInfo;
  EXPECT_NE(text.find("getPurposeListRequest"), std::string::npos);
  EXPECT_NE(text.find("purposeList"), std::string::npos) << "the answer";
  EXPECT_NE(diagnostics.find("getPurposeByGuidRequest"), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("getPurposeByGuidResponse"), std::string::npos) << diagnostics;
  for (const std::string* t : {&text, &diagnostics}) EXPECT_EQ(t->find(kPassword), std::string::npos);
}

// A reset moves the sync time exactly ten years back on the calendar. It keeps the month and the
// UTC offset, and lands at most 60 seconds after now minus ten years.
TEST_F(UsecaseTest, AResetMovesTheSyncTimeTenCalendarYearsBack) {
  auto enterprises = Make<EnterpriseCatalog>();
  const models::VeskTime now = models::VeskTime::Now();
  ASSERT_FALSE(enterprises->ResetSyncTime());
  const models::VeskTime reset = enterprises->FetchSyncTime().value();
  EXPECT_EQ(reset.Parts().year, now.Parts().year - 10);
  EXPECT_EQ(reset.Parts().month, now.Parts().month);
  EXPECT_EQ(reset.Offset(), now.Offset());
  // The 60 seconds allow for time passing between reading now and the reset reading its own clock.
  EXPECT_FALSE(reset.After(now.AddDate(-10, 0, 0).AddSeconds(60)));
  EXPECT_FALSE(reset.Before(now.AddDate(-10, 0, 0)));
}

}  // namespace
}  // namespace vesk::catalog::testing
