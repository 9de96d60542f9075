// The application pipeline over store files of its own for each test and
// the program's sandbox (see support/remote_fixture.h), with every kind of
// application registered as the service registers them. The workers' cycles
// are run by the test itself, one after the other, instead of on their
// threads; the workers' pause lets a worker run as many cycles as the test
// gives it, at once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/usecase/application_usecase.h"
#include "application/usecase/statuses.h"
#include "base/uuid.h"
#include "catalog/members.h"
#include "config/params.h"
#include "myBusinessEntity/usecase/locks.h"
#include "myBusinessEntity/usecase/myBusinessEntity_usecase.h"
#include "persistence/transactions.h"
#include "stockEntry/usecase/kinds.h"
#include "support/captured_log.h"
#include "support/remote_fixture.h"
#include "vetDocument/usecase/kinds.h"

namespace vesk::application::testing {

using vesk::testing::Injection;
using vesk::testing::ReceivedRequest;
using vesk::testing::Sandbox;
using vesk::testing::SandboxConfig;
using vetDocument::kGetVetDocumentList;
using vetDocument::kIncoming;
using vetDocument::kProcessIncoming;
using stockEntry::kGetStockEntryList;
using stockEntry::kResolveDiscrepancy;

inline constexpr std::string_view kApiKey = "pipeline-api-key&<secret>";
inline constexpr std::string_view kSubmit = "submitApplicationRequest";
inline constexpr std::string_view kReceive = "receiveApplicationResultRequest";
inline constexpr std::string_view kApplicationPath = "/platform/services/2.1/ApplicationManagementService";

// A list request body as the enterprise modules write it.
inline std::string ListBody(std::string_view kind, const std::string& enterprise, int count, int offset = 0) {
  return "\n<vesk:" + std::string(kind) + ">\n <vesk:localTransactionId>" + NewUUID() +
         "</vesk:localTransactionId>\n <vesk:initiator>\n  <vd:login>tester</vd:login>\n </vesk:initiator>\n"
         " <bs:listOptions>\n  <bs:count>" +
         std::to_string(count) + "</bs:count>\n  <bs:offset>" + std::to_string(offset) +
         "</bs:offset>\n </bs:listOptions>\n <dt:enterpriseGuid>" + enterprise +
         "</dt:enterpriseGuid>\n</vesk:" + std::string(kind) + ">\n";
}

// Lets a worker run `cycles` more cycles, then ends it; counts its waits.
class CyclesPause : public Pause {
 public:
  int cycles = 0;
  int waits = 0;
  bool Wait() override {
    ++waits;
    return cycles-- > 0;
  }
};

class Pipeline : public vesk::testing::RemoteFixture {
 protected:
  Pipeline() : RemoteFixture(Config()) {}

  static SandboxConfig Config() {
    SandboxConfig config;
    config.api_key = std::string(kApiKey);
    config.sizes = {{"businessEntities", 40}, {"enterprises", 40}};
    return config;
  }

  void SetUp() override {
    RemoteFixture::SetUp();
    ASSERT_TRUE(store::DB::Open(dir_.File("catalog.db"), store::Options{}, &catalog_db_).ok());
    config::Params& s = config::Settings();
    s.ApiKey = std::string(kApiKey);
    s.IssuerID = sandbox().issuer();
    s.MyBusinessEntity.Set({});
    SetRunLevel([](models::RunLevelSettings&) {});

    applications_ = ApplicationRepository::New(db()).value();
    vetdocuments_ = std::make_shared<vetDocument::VetDocumentRepository>(db());
    stockentries_ = std::make_shared<stockEntry::StockEntryRepository>(db());
    mybe_repo_ = myBusinessEntity::MyBusinessEntityRepository::New(db()).value();
    enterprises_ = catalog::EnterpriseRepository::New(*catalog_db_).value();
    mybe_ = std::make_shared<myBusinessEntity::MyBusinessEntityUsecase>(
        mybe_repo_, enterprises_,
        myBusinessEntity::Counts{
            .documents = [d = vetdocuments_](const std::string& e) { return d->GetNumberOfVetDocuments(e); },
            .stock_entries = [s = stockentries_](const std::string& e) { return s->GetNumberOfStockEntries(e); }},
        std::make_shared<catalog::EnterpriseUsecase>(enterprises_));
    std::vector<std::shared_ptr<const Kind>> kinds = vetDocument::Kinds(vetdocuments_);
    for (auto& k : stockEntry::Kinds(stockentries_)) kinds.push_back(std::move(k));
    pause_ = std::make_shared<CyclesPause>();
    app_ = std::make_shared<applicationUsecase>(
        Parts{.applications = applications_,
              .mybusinessentity_usecase = mybe_,
              .db = &db(),
              .kinds = std::move(kinds),
              .pause = pause_,
              .limits = {}},
        []() -> const std::string& { return config::Settings().ApiKey; });
    ASSERT_FALSE(mybe_->CheckActivityLocationList(sandbox().issuer()));
    sandbox().ClearRequests();
  }

  // The run-level settings of the tests, changed by `edit`.
  template <class Edit>
  static void SetRunLevel(Edit edit) {
    models::RunLevelSettings r;
    r.VDCount = 100;
    r.JournalCount = 100;
    r.RemoveCompletedApplications = true;
    edit(r);
    config::Settings().RunLevel.S.Set(r);
  }

  // Own enterprises of the demo business entity are 0, 1 and 3 (2 is inactive).
  std::string Enterprise(uint64_t n) const { return sandbox().Guid("enterprises", n); }

  Error QueueList(std::string_view kind, const std::string& enterprise, int count = 100) {
    const bool documents = kind == kGetVetDocumentList;
    return app_->New(ListBody(documents ? "getVetDocumentListRequest" : "getStockEntryListRequest", enterprise, count),
                     kind, "", enterprise, nullptr);
  }

  std::vector<models::Application> Applications() { return applications_->Fetch().value(); }
  models::Application Only() {
    std::vector<models::Application> all = Applications();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? models::Application{} : all.front();
  }
  bool Locked(const std::string& enterprise, std::string_view lock) {
    return mybe_->IsEnterpriseLocked(enterprise, lock);
  }

  // Worker cycles, outgoing then result, until no application waits for
  // either (at most `rounds`); answers the rounds run.
  int RunPipeline(int rounds = 100) {
    for (int i = 0; i < rounds; ++i) {
      bool waiting = false;
      for (const models::Application& a : Applications()) {
        waiting = waiting || a.Status == kOutgoing || a.Status == kAccepted || a.Status == kInProcess;
      }
      if (!waiting) return i;
      app_->OutgoingCycle();
      app_->AcceptedCycle();
    }
    return rounds;
  }

  std::unique_ptr<store::DB> catalog_db_;
  std::shared_ptr<ApplicationRepository> applications_;
  std::shared_ptr<vetDocument::VetDocumentRepository> vetdocuments_;
  std::shared_ptr<stockEntry::StockEntryRepository> stockentries_;
  std::shared_ptr<myBusinessEntity::MyBusinessEntityRepository> mybe_repo_;
  std::shared_ptr<catalog::EnterpriseRepository> enterprises_;
  std::shared_ptr<myBusinessEntity::MyBusinessEntityUsecase> mybe_;
  std::shared_ptr<CyclesPause> pause_;
  std::shared_ptr<applicationUsecase> app_;
};

}  // namespace vesk::application::testing
