// Synchronisations against a peer that pages its own way: pages capped below
// the size asked for, lying totals, counts and offsets, empty pages, pages
// that cannot be stored, and records changed while a synchronisation runs.
#include <algorithm>
#include <set>

#include "catalog/fixture.h"
#include "sandbox/generate.h"

namespace vesk::catalog::testing {
namespace {

using Paging = CatalogFixture;

const models::VeskTime kOld = models::VeskTime::Date(2021, 5, 6, 7, 8, 9, 0, 3 * 3600);

std::vector<std::string> Offsets(Sandbox& sandbox, std::string_view operation, const std::string& tag) {
  std::vector<std::string> offsets;
  for (const ReceivedRequest& r : sandbox.RequestsFor(operation)) offsets.push_back(Between(r.body, tag));
  return offsets;
}

// With pages capped at 40 records and a page size of 100, every catalog is
// stored whole and each request asks from where the records received end.
TEST_F(Paging, EveryCatalogIsStoredWholeFromPagesCappedBelowThePageSize) {
  constexpr uint64_t kSize = 250;
  const std::vector<std::string> kOffsets = {"0", "40", "80", "120", "160", "200", "240"};
  auto check = [&]<class C>(std::shared_ptr<Usecase<C>> usecase, const std::string& key) {
    sandbox().Reset();
    sandbox().SetSize(key, kSize);
    sandbox().Inject(Injection::Cap(40));
    ASSERT_FALSE(usecase->SetSyncTime(kOld));
    Error err = usecase->GetList();
    ASSERT_FALSE(err) << key << ": " << err.Text();
    std::set<std::string> stored;
    const auto all = usecase->FetchAll().value();
    for (const auto& r : all) stored.insert(r.GUID);
    EXPECT_EQ(stored.size(), kSize) << key;
    for (uint64_t i = 0; i < kSize; ++i) EXPECT_EQ(stored.count(sandbox().Guid(key, i)), 1u) << key << " " << i;
    EXPECT_EQ(Offsets(sandbox(), C::names.list_operation, "base:offset"), kOffsets) << key;
    EXPECT_TRUE(usecase->FetchSyncTime()->After(kOld)) << key;
  };
  check(Make<EnterpriseCatalog>(), "enterprises");
  check(Make<BusinessEntityCatalog>(), "businessEntities");
  check(Make<CountryCatalog>(), "countries");
  check(Make<RegionCatalog>(), "regions");
  check(Make<UnitCatalog>(), "units");
  check(Make<PurposeCatalog>(), "purposes");
}

// The changes list through capped pages: after a reset, every unit whose
// last version is a deletion leaves the store, every other keeps its last
// version.
TEST_F(Paging, AfterAResetEveryUnitDeletedRemotelyIsGoneThoughPagesAreCapped) {
  constexpr uint64_t kSize = 1000;
  sandbox().SetSize("units", kSize);
  auto units = Make<UnitCatalog>();
  ASSERT_FALSE(units->GetList());
  ASSERT_EQ(units->FetchAll()->size(), kSize);
  std::vector<std::string> deleted;
  for (uint64_t i = 3; i < kSize; i += 97) {
    deleted.push_back(sandbox().Guid("units", i));
    sandbox().Delete("units", deleted.back());
  }
  sandbox().Inject(Injection::Cap(40));
  ASSERT_FALSE(units->ResetSyncTime());
  Error err = units->GetChangesList();
  ASSERT_FALSE(err) << err.Text();

  ASSERT_GT(sandbox().RequestsFor("getUnitChangesListRequest").size(), 3u) << "the changes took several pages";
  for (const std::string& guid : deleted) EXPECT_FALSE(units->FetchByGUIDBlob(guid).ok()) << guid;
  const sandbox::Dataset& d = sandbox().dataset();
  int planned_deletions = 0;
  for (uint64_t i = 0; i < kSize; ++i) {
    const models::Unit current = sandbox::CurrentRecord<models::Unit>(d, i);
    Result<std::string> got = units->FetchByGUIDBlob(current.GUID);
    if (!current.Active) {
      EXPECT_FALSE(got.ok()) << "a unit deleted in the planned changes is still served: " << i;
      ++planned_deletions;
    } else if (std::find(deleted.begin(), deleted.end(), current.GUID) == deleted.end()) {
      ASSERT_TRUE(got.ok()) << i;
      EXPECT_NE(got->find("\"UUID\":\"" + current.UUID + "\""), std::string::npos) << "not the last version: " << i;
    }
  }
  EXPECT_GT(planned_deletions, 0);
}

// Pages that do not move the synchronisation forward end it at once as a
// failure, logged at error level; the sync time stays and the pages stored
// before stay. Remote numbers at the largest 32-bit value do not overflow.
TEST_F(Paging, PagesThatDoNotMoveItForwardEndTheSynchronisationAsAFailure) {
  constexpr int64_t kHuge = 1000000000, kLargest = 2147483647;
  struct Case {
    std::string name;
    Injection injection;
    bool changes;  // the changes list instead of the full list
    std::string error;  // "" for success
    size_t requests, stored;
  } cases[] = {
      {"empty pages, total 1e9", Injection::Lie().Total(kHuge).Records(0), false,
       "usecase GetUnitList no progress error: no record at offset 0 of total 1000000000", 1, 0},
      {"true pages, total 1e9", Injection::Lie().Total(kHuge), false,
       "usecase GetUnitList no progress error: no record at offset 250 of total 1000000000", 4, 250},
      {"count and offset at the largest value", Injection::Lie().Count(kLargest).Offset(kLargest), false, "", 3, 250},
      {"everything at the largest value", Injection::Lie().Total(kLargest).Count(kLargest).Offset(kLargest), false,
       "usecase GetUnitList no progress error: no record at offset 250 of total 2147483647", 4, 250},
      {"a fault after the first page", Injection::Fault().Skip(1).Times(1), false,
       "usecase GetUnitList no progress error: no record at offset 100 of total 0", 2, 100},
      {"empty changes pages, total 1e9", Injection::Lie().Total(kHuge).Records(0), true,
       "usecase GetUnitChangesList no progress error: no record at offset 0 of total 1000000000", 1, 0},
  };
  for (Case& c : cases) {
    sandbox().Reset();
    sandbox().SetSize("units", 250);
    sandbox().Inject(c.injection.On("", c.changes ? "getUnitChangesListRequest" : "getUnitListRequest"));
    vesk::testing::TempDir dir;  // a store of its own for each case
    std::unique_ptr<store::DB> fresh;
    ASSERT_TRUE(store::DB::Open(dir.File("catalog.db"), store::Options{}, &fresh).ok());
    auto units = std::make_shared<Usecase<UnitCatalog>>(Repository<UnitCatalog>::New(*fresh).value());
    ASSERT_FALSE(units->SetSyncTime(kOld));
    CapturedLog log(log::Level::kError);
    Error err = c.changes ? units->GetChangesList() : units->GetList();

    EXPECT_EQ(err.Text(), c.error) << c.name;
    EXPECT_EQ(sandbox().Requests().size(), c.requests) << c.name;
    EXPECT_EQ(units->FetchAll()->size(), c.stored) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(units->FetchSyncTime()->After(kOld)) << c.name;
    } else {
      EXPECT_EQ(units->FetchSyncTime()->String(), kOld.String()) << c.name;
      EXPECT_NE(log.Text().find("no progress error: no record at offset"), std::string::npos) << c.name << log.Text();
    }
  }
}

// A page that cannot be stored (here a record without a GUID, which the
// store refuses as a key) ends the synchronisation; the page before stays.
TEST_F(Paging, APageThatCannotBeStoredEndsTheSynchronisationAndKeepsTheSyncTime) {
  sandbox().SetSize("units", 250);
  const std::string unstorable =
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
      "<getUnitListResponse><unitList total=\"250\" count=\"1\" offset=\"100\"><unit><uuid>u-1</uuid>"
      "<name>no guid</name></unit></unitList></getUnitListResponse></soapenv:Body></soapenv:Envelope>";
  sandbox().Inject(Injection::Status(200, unstorable, "text/xml").On("", "getUnitListRequest").Skip(1).Times(1));
  auto units = Make<UnitCatalog>();
  ASSERT_FALSE(units->SetSyncTime(kOld));
  CapturedLog log(log::Level::kError);
  Error err = units->GetList();

  EXPECT_EQ(err.Text().rfind("usecase GetUnitList store error: \n\tfunc StoreBatch - could not store Units to bucket: ",
                             0),
            0u)
      << err.Text();
  EXPECT_NE(log.Text().find("usecase GetUnitList store error"), std::string::npos) << log.Text();
  EXPECT_EQ(sandbox().Requests().size(), 2u);
  EXPECT_EQ(units->FetchAll()->size(), 100u);
  EXPECT_EQ(units->FetchSyncTime()->String(), kOld.String());
}

// A record of the first page changed while the second is being asked for
// comes with the next changes synchronisation: the sync time is the moment
// before the first request. The last page is held a little over a second so
// that the synchronisation ends in a later second than the change.
TEST_F(Paging, ARecordChangedWhileTheListIsFetchedComesWithTheNextChanges) {
  sandbox().SetSize("units", 250);
  const std::string guid = sandbox().Guid("units", 5);
  sandbox().Inject(Injection::Change("units", guid, R"({"Name":"changed while listed"})")
                       .On("", "getUnitListRequest")
                       .Skip(1)
                       .Times(1));
  sandbox().Inject(Injection::Delay(1100).On("", "getUnitListRequest").Skip(2).Times(1));
  auto units = Make<UnitCatalog>();
  ASSERT_FALSE(units->GetList());
  ASSERT_EQ(units->FetchByGUIDBlob(guid)->find("changed while listed"), std::string::npos)
      << "the first page was fetched before the change";

  ASSERT_FALSE(units->GetChangesList());
  EXPECT_NE(units->FetchByGUIDBlob(guid)->find("\"Name\":\"changed while listed\""), std::string::npos)
      << units->FetchByGUIDBlob(guid).value();
}

}  // namespace
}  // namespace vesk::catalog::testing
