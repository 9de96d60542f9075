/*
 * Tests the run-level settings: the defaults derived from a date, the order of validation checks,
 * and the usecase's update path. On update the usecase validates the settings, stores them in the
 * repository and puts them into a shared snapshot. The snapshot is what the rest of the program
 * reads. Refused updates leave both the store and the snapshot unchanged. Stored settings come
 * back on restart, and damaged ones are replaced by defaults.
 */
#include <gtest/gtest.h>

#include "json/json.h"
#include "repositories/fixture.h"
#include "settings/repository/settings_repository.h"
#include "settings/usecase/settings_usecase.h"

namespace vesk::settings {
namespace {

// Formats now plus the given number of days as YYYY-MM-DD, so the test can build a start date in
// the future.
std::string Day(int days_from_now) {
  models::VeskTime::Civil c = models::VeskTime::Now().AddDate(0, 0, days_from_now).Parts();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(c.year), c.month, c.day);
  return buf;
}

class SettingsTest : public testing::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    auto r = SettingsRepository::New(db());
    ASSERT_TRUE(r.ok());
    repo_ = r.value();
    // The usecase gets in_force_, and the tests read that snapshot to see what it published.
    usecase_ = std::make_unique<SettingsUsecase>(repo_, in_force_);
  }
  // Passes every check, so each validation case changes one field and expects only that field's
  // error.
  static models::RunLevelSettings Valid() {
    models::RunLevelSettings s;
    s.CatalogCount = s.VDCount = s.JournalCount = 100;
    s.WorkerPause = 60;
    s.VDStartDate = s.JournalStartDate = "2021-03-01";
    s.VetInspectionResult = "CORRESPONDS";
    return s;
  }
  std::shared_ptr<SettingsRepository> repo_;
  config::Snapshot<models::RunLevelSettings> in_force_;
  std::unique_ptr<SettingsUsecase> usecase_;
};

TEST_F(SettingsTest, DefaultsGoBackOneCalendarMonth) {
  // One month before 31 March gives 31 February, which rolls into March: 2021 has a 28-day
  // February, giving 3 March, and leap 2020 has 29 days, giving 2 March.
  models::RunLevelSettings d = DefaultSettings(models::VeskTime::Date(2021, 3, 31, 12, 0, 0, 0, 3 * 3600));
  EXPECT_EQ(d.VDStartDate, "2021-03-03");
  EXPECT_EQ(d.JournalStartDate, "2021-03-03");
  EXPECT_EQ(DefaultSettings(models::VeskTime::Date(2020, 3, 31, 0, 0, 0, 0, 0)).VDStartDate, "2020-03-02");
  std::string json = json::Marshal(d).value();
  // Default counts are 300, the pause is 60, and completed applications are removed. The keys are
  // checked in this marshaled order.
  EXPECT_NE(json.find(R"("CatalogCount":300,"JournalCount":300,"VDCount":300,"WorkerPause":60,)"
                      R"("RemoveCompletedApplications":true,)"),
            std::string::npos);
  EXPECT_NE(json.find(R"("Transports":[{"TransportType":"1","TransportNumber":{"ContainerNumber":"",)"
                      R"("WagonNumber":"","VehicleNumber":"555",)"),
            std::string::npos);
  EXPECT_NE(json.find(R"("Purposes":null,"TransportStorageType":"","Discrepancy":[{"Reason":"несоответсвие остатков",)"
                      R"("Description":"по результатам интвентаризации"},{"Reason":"реализация в розницу",)"
                      R"("Description":"выбытие из оборота"}]})"),
            std::string::npos);
  EXPECT_NE(json.find(R"("VetInspectionResult":"UNSUPERVISED")"), std::string::npos);
}

TEST_F(SettingsTest, ValidationChecksInOrder) {
  struct Case {
    void (*change)(models::RunLevelSettings&);
    std::string error;
  } cases[] = {
      {[](models::RunLevelSettings&) {}, ""},
      {[](models::RunLevelSettings& s) { s.CatalogCount = 0; }, "CatalogCount should be in range 1-1000"},
      {[](models::RunLevelSettings& s) { s.CatalogCount = 1001; }, "CatalogCount should be in range 1-1000"},
      {[](models::RunLevelSettings& s) { s.JournalCount = 0; }, "VDcount should be in range 1-1000"},
      {[](models::RunLevelSettings& s) { s.VDCount = 1001; }, "VDcount should be in range 1-1000"},
      {[](models::RunLevelSettings& s) { s.WorkerPause = 10; }, "worker pause should be in range 1-1000"},
      {[](models::RunLevelSettings& s) { s.WorkerPause = 1000; }, "worker pause should be in range 1-1000"},
      {[](models::RunLevelSettings& s) { s.WorkerPause = 15; }, ""},
      {[](models::RunLevelSettings& s) { s.WorkerPause = 900; }, ""},
      {[](models::RunLevelSettings& s) { s.VDStartDate = "2009-12-31"; }, "wrong VDStartDate"},
      {[](models::RunLevelSettings& s) { s.VDStartDate = "2010-01-01"; }, ""},
      {[](models::RunLevelSettings& s) { s.VDStartDate = Day(2); }, "wrong VDStartDate"},
      {[](models::RunLevelSettings& s) { s.VDStartDate = "2020-1-5"; }, "cannot parse VDStartDate"},
      {[](models::RunLevelSettings& s) { s.VDStartDate = "2021-02-30"; }, "cannot parse VDStartDate"},
      {[](models::RunLevelSettings& s) { s.JournalStartDate = ""; }, "cannot parse JournalStartDate"},
      {[](models::RunLevelSettings& s) { s.JournalStartDate = "2001-01-01"; }, "wrong JournalStartDate"},
      {[](models::RunLevelSettings& s) { s.VetInspectionResult = "mismatch"; }, "wrong VetInspectionResult"},
      {[](models::RunLevelSettings& s) { s.VetInspectionResult = "MISMATCH"; }, ""},
      {[](models::RunLevelSettings& s) {
         s.CatalogCount = 0;
         s.WorkerPause = 0;
       },
       "CatalogCount should be in range 1-1000"},
  };
  for (const Case& c : cases) {
    models::RunLevelSettings s = Valid();
    c.change(s);
    EXPECT_EQ(usecase_->Validate(s).Text(), c.error);
  }
}

TEST_F(SettingsTest, UpdateStoresThenPutsInForceAndRefusalsChangeNothing) {
  // With nothing stored, the defaults are written and put in force.
  usecase_->SetDefaultsIfNotExists();
  EXPECT_EQ(in_force_.Get()->CatalogCount, 300);
  EXPECT_EQ(repo_->Fetch()->CatalogCount, 300);

  models::RunLevelSettings bad = Valid();
  bad.WorkerPause = 10;
  // Validation fails before anything is stored, so both the snapshot and the store keep 300.
  EXPECT_EQ(usecase_->Update(bad).Text(), "worker pause should be in range 1-1000");
  EXPECT_EQ(in_force_.Get()->CatalogCount, 300);
  EXPECT_EQ(repo_->Fetch()->CatalogCount, 300);

  ASSERT_TRUE(usecase_->Update(Valid()).ok());
  EXPECT_EQ(in_force_.Get()->CatalogCount, 100);
  EXPECT_EQ(usecase_->Fetch().VetInspectionResult, "CORRESPONDS");

  // A restart brings the stored settings back, unvalidated.
  config::Snapshot<models::RunLevelSettings> fresh;
  // A second usecase with its own empty snapshot stands for a restart over the same store.
  SettingsUsecase restarted(repo_, fresh);
  restarted.SetDefaultsIfNotExists();
  EXPECT_EQ(fresh.Get()->CatalogCount, 100);

  // SetDefaults overwrites stored settings that are valid.
  usecase_->SetDefaults();
  EXPECT_EQ(in_force_.Get()->CatalogCount, 300);
  EXPECT_EQ(repo_->Fetch()->CatalogCount, 300);
}

TEST_F(SettingsTest, DamagedStoredSettingsAreReplacedByDefaults) {
  // CatalogCount holds a string, so the stored settings cannot be decoded.
  PutRaw("settings", "s", R"({"CatalogCount":"many"})");
  EXPECT_EQ(repo_->Fetch().error().Text().rfind("func FetchByGUID - could Unmarshal Settings: \n\t", 0), 0u);
  // A stored value that cannot be decoded counts as missing, so the defaults are written over it.
  usecase_->SetDefaultsIfNotExists();
  EXPECT_EQ(in_force_.Get()->WorkerPause, 60);
  EXPECT_EQ(repo_->Fetch()->WorkerPause, 60);
  // Keys of any letter case are read.
  PutRaw("settings", "s", R"({"catalogcount":7})");
  EXPECT_EQ(repo_->Fetch()->CatalogCount, 7);
}

}  // namespace
}  // namespace vesk::settings
