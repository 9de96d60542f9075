/*
 * Exercises the generic catalog repositories against a store file opened fresh for each test. The
 * tests cover the buckets and sync-time key made on construction, listings in key order that keep
 * the stored bytes, decoding of values written elsewhere, damaged and missing entries, and writes
 * that fail without leaving anything behind. A typed check runs over every catalog member to pin
 * its bucket, sync-time key and the singular and plural names in its errors. Helpers build a
 * country repository on the current store and a minimal country record.
 */
#include <gtest/gtest.h>

#include "catalog/members.h"
#include "models/errors.h"
#include "repositories/fixture.h"

namespace vesk::catalog {
namespace {

class CatalogRepositoryTest : public testing::StoreFixture {
 protected:
  // Uses EXPECT rather than ASSERT because the ASSERT macros can only appear in functions that
  // return void.
  std::shared_ptr<CountryRepository> Countries() {
    auto r = CountryRepository::New(db());
    EXPECT_TRUE(r.ok()) << r.error().Text();
    return r.value();
  }
  // Only GUID and Name are set; Name defaults to "n", so callers that only care about keys can
  // pass just a GUID.
  static models::Country Country(std::string guid, std::string name = "n") {
    models::Country c;
    c.GUID = std::move(guid);
    c.Name = std::move(name);
    return c;
  }
};

// A new repository seeds its sync time 20 years before now. The 5 second tolerance covers the time
// between construction and the expected value taken here.
TEST_F(CatalogRepositoryTest, ConstructorCreatesBucketsAndASyncTimeTwentyYearsBack) {
  auto repo = Countries();
  EXPECT_TRUE(HasBucket("countries"));
  EXPECT_TRUE(HasBucket("models"));
  Result<models::VeskTime> t = repo->GetSyncTime();
  ASSERT_TRUE(t.ok()) << t.error().Text();
  models::VeskTime expected = models::VeskTime::Now().AddDate(-20, 0, 0);
  EXPECT_LT(std::abs(t->Unix() - expected.Unix()), 5);
  // A later sync time survives a restart; a deleted key alone is put again.
  models::VeskTime later = models::VeskTime::Date(2026, 1, 2, 3, 4, 5, 0, 3 * 3600);
  // The UnitRepository is built before the key is deleted, so a later construction has to put the
  // deleted UnitSyncTime back on its own.
  ASSERT_TRUE(repo->SetSyncTime(later).ok());
  auto units = UnitRepository::New(db());
  ASSERT_TRUE(units.ok());
  // Deletes the unit sync key directly, leaving CountrySyncTime in place for the comparison after
  // the reopen.
  ASSERT_TRUE(db().Update([](store::Tx& tx) { return tx.GetBucket("models")->Delete("UnitSyncTime"); }).ok());
  // Open destroys the DB object and reopens the same file, so repositories are made anew against
  // the new object.
  Open();
  auto again = Countries();
  auto units_again = UnitRepository::New(db());
  EXPECT_TRUE(again->GetSyncTime()->Equal(later));
  // The unit sync time, deleted before the reopen, is seeded again at about 20 years back, while
  // the country value set earlier is kept.
  EXPECT_LT(std::abs(units_again.value()->GetSyncTime()->Unix() - expected.Unix()), 5);
  // The time is stored as a quoted string that keeps its +03:00 offset rather than being converted
  // to UTC.
  EXPECT_EQ(GetRaw("models", "CountrySyncTime"), "\"2026-01-02T03:04:05+03:00\"");
}

TEST_F(CatalogRepositoryTest, ListingsFollowKeyOrderAndKeepStoredBytes) {
  auto repo = Countries();
  // An empty bucket lists as the two bytes "[]" and as an empty vector.
  EXPECT_EQ(repo->FetchAllBlob()->str(), "[]");
  EXPECT_TRUE(repo->FetchAll()->empty());
  // Values as another installation may have written them: any key order,
  // unknown keys, other letter case.
  const std::string b = R"({"GUID":"b","Name":"Бета","extra":1})";
  const std::string a = R"({"name":"Альфа","guid":"a","Active":true})";
  // The keys are put as b then a; the listing below expects a first, so order comes from keys, not
  // from insertion.
  PutRaw("countries", "b", b);
  PutRaw("countries", "a", a);
  ASSERT_TRUE(repo->Store(Country("c", "<&>")).ok());
  // Compares only the prefix "[" + a + "," + b + ",", whose length is a.size() + b.size() + 3,
  // because the stored form of the third record, "c", is not fixed here.
  EXPECT_EQ(repo->FetchAllBlob()->str().substr(0, a.size() + b.size() + 3), "[" + a + "," + b + ",");
  auto all = repo->FetchAll();
  ASSERT_EQ(all->size(), 3u);
  // The lowercase "guid" and "name" keys of a still decode, and a's Active is read as true.
  EXPECT_EQ((*all)[0].GUID, "a");
  EXPECT_EQ((*all)[0].Name, "Альфа");
  EXPECT_TRUE((*all)[0].Active);
  EXPECT_EQ((*all)[1].Name, "Бета");
  EXPECT_EQ((*all)[2].Name, "<&>");
  // The single-value blob returns the bytes exactly as put, including b's unknown "extra" key.
  EXPECT_EQ(*repo->FetchByGUIDBlob("b"), b);
}

// The list keeps only "a": the damaged "b" ends decoding, so "c" after it is left out too, while
// the call still reports success.
TEST_F(CatalogRepositoryTest, ADamagedValueShortensTheListButNotTheBlob) {
  auto repo = Countries();
  PutRaw("countries", "a", R"({"GUID":"a"})");
  PutRaw("countries", "b", R"({"GUID":)");
  PutRaw("countries", "c", R"({"GUID":"c"})");
  auto all = repo->FetchAll();
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 1u);
  // The blob is built from raw parts "[", a, ",", b, ",", c, "]", which is 7 parts, so the damaged
  // value is passed through unchanged.
  EXPECT_EQ(repo->FetchAllBlob()->parts.size(), 7u);
  Result<models::Country> bad = repo->FetchByGUID("b");
  ASSERT_FALSE(bad.ok());
  // rfind(prefix, 0) == 0 tests that the error text starts with the prefix; the decoder's own
  // message follows it.
  EXPECT_EQ(bad.error().Text().rfind("func FetchByGUID - could Unmarshal Country: \n\t", 0), 0u);
}

TEST_F(CatalogRepositoryTest, MissingEntries) {
  auto repo = Countries();
  Result<models::Country> missing = repo->FetchByGUID("x");
  // A missing GUID in the decoded fetch is reported as the shared not-found error.
  EXPECT_TRUE(missing.error().SameAs(models::ErrNotFound()));
  Result<std::string> blob = repo->FetchByGUIDBlob("x");
  // The blob fetch wraps a plain "NOT FOUND" text that is not the models' not-found error, so
  // callers cannot test it with Is.
  EXPECT_EQ(blob.error().Text(), "func FetchByGUIDBytes - db.View error: \n\tNOT FOUND");
  EXPECT_FALSE(blob.error().Is(models::ErrNotFound()));
  // Deleting a key that is absent succeeds.
  EXPECT_TRUE(repo->DeleteByGUID("x").ok());
  ASSERT_TRUE(repo->Store(Country("x")).ok());
  EXPECT_TRUE(repo->Delete(Country("x")).ok());
  EXPECT_TRUE(repo->FetchByGUID("x").error().SameAs(models::ErrNotFound()));
}

TEST_F(CatalogRepositoryTest, FailedWritesChangeNothing) {
  auto repo = Countries();
  // An empty GUID is refused as "key required", wrapped once by the insert step and once by Store.
  EXPECT_EQ(repo->Store(Country("")).Text(),
            "func Store - could not store Country to bucket: \n\tfunc Store - could not insert Country to bucket: "
            "\n\tkey required");
  // The third record has an empty key. The empty FetchAll below shows that records "1" and "2",
  // which come before it, are not kept either.
  std::vector<models::Country> batch = {Country("1"), Country("2"), Country(""), Country("4")};
  EXPECT_EQ(repo->StoreBatch(batch).Text(),
            "func StoreBatch - could not store Countries to bucket: \n\tfunc StoreBatch - could not insert Country "
            "to bucket: \n\tkey required");
  EXPECT_TRUE(repo->FetchAll()->empty());
  // An empty batch is accepted.
  EXPECT_TRUE(repo->StoreBatch({}).ok());
  // Two records share a GUID within one batch; the later one, "new", is what remains.
  ASSERT_TRUE(repo->StoreBatch({Country("d", "old"), Country("d", "new")}).ok());
  EXPECT_EQ(repo->FetchByGUID("d")->Name, "new");

  // A sync time in year 10000 fails to marshal, and the error names Country.
  Error far = repo->SetSyncTime(models::VeskTime::Date(10000, 1, 1, 0, 0, 0, 0, 0));
  EXPECT_EQ(far.Text().rfind("func SetSyncTime - could not marshal Country LastUpdated: \n\t", 0), 0u);
  // Puts a value that is valid JSON but not a parseable time.
  PutRaw("models", "CountrySyncTime", "\"yesterday\"");
  Result<models::VeskTime> t = repo->GetSyncTime();
  // The failed read still yields a value, the zero time, next to its error.
  EXPECT_TRUE(t->IsZero());
  EXPECT_EQ(t.error().Text().rfind("func GetSyncTime - db.View error: \n\tcould Unmarshal GetSyncTime: \n\t", 0), 0u);
}

TEST_F(CatalogRepositoryTest, EveryMemberUsesItsOwnNames) {
  // Generic lambda with an explicit template parameter C, called below through operator()<...>.
  // For catalog C it checks the bucket and sync-time key made by New, and the names used in
  // StoreBatch errors.
  auto check = [&]<class C>(std::string bucket, std::string key, std::string singular, std::string plural) {
    auto repo = Repository<C>::New(db());
    ASSERT_TRUE(repo.ok());
    EXPECT_TRUE(HasBucket(bucket));
    EXPECT_TRUE(GetRaw("models", key).has_value()) << key;
    // A default-constructed record has an empty key, so StoreBatch fails and shows both the plural
    // and the singular name.
    EXPECT_EQ((*repo)->StoreBatch({typename C::Record{}}).Text(),
              "func StoreBatch - could not store " + plural + " to bucket: \n\tfunc StoreBatch - could not insert " +
                  singular + " to bucket: \n\tkey required");
  };
  check.operator()<EnterpriseCatalog>("enterprises", "EnterpriseSyncTime", "Enterprise", "Enterprises");
  check.operator()<BusinessEntityCatalog>("businessEntities", "BusinessEntitySyncTime", "BusinessEntity",
                                          "BusinessEntities");
  check.operator()<CountryCatalog>("countries", "CountrySyncTime", "Country", "Countries");
  check.operator()<UnitCatalog>("units", "UnitSyncTime", "Unit", "Units");
  check.operator()<RegionCatalog>("regions", "RegionSyncTime", "Region", "Regions");
  check.operator()<PurposeCatalog>("purposes", "PurposeSyncTime", "Purpose", "Purposes");
  // Apart from the failing batch above, a real Store and FetchByGUID round trip is done for
  // enterprises only.
  auto enterprises = EnterpriseRepository::New(db());
  models::Enterprise e;
  e.GUID = "g";
  ASSERT_TRUE((*enterprises)->Store(e).ok());
  EXPECT_EQ((*enterprises)->FetchByGUID("g")->GUID, "g");
}

}  // namespace
}  // namespace vesk::catalog
