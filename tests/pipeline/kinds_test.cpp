// The pipeline's table of kinds and its workers' pause: a kind registered at
// start is queued, ended and completed through its hooks, each inside the
// pipeline's write transaction; the workers run as long as their pause lets
// them; the service's pause follows the run-level settings as they change.
#include <future>
#include <thread>

#include "pipeline/fixture.h"

namespace vesk::application::testing {
namespace {

using myBusinessEntity::kGetStockEntryLock;

constexpr std::string_view kProbe = "Probe";

// A kind of a module of the tests' own: it holds the stock-list lock, and
// each hook fails on demand after writing an application of its own (the
// trace), so that the test sees whether the hook's writes and the
// pipeline's share one transaction.
class Probe : public Kind {
 public:
  std::shared_ptr<ApplicationRepository> applications;
  bool fail = false;
  mutable int committed = 0;  // completions whose transaction committed

  std::string_view Name() const override { return kProbe; }
  std::string_view Lock() const override { return kGetStockEntryLock; }
  Error Queued(models::Application& a, models::VetDocument*, store::Tx& tx) const override {
    return Trace(a.Id + "-queued", tx);
  }
  Error Completed(models::Application& a, models::Response&, Completion& c) const override {
    if (Error e = Trace(a.Id + "-completed", c.tx())) return e;
    c.AfterCommit([this] { ++committed; });
    return c.Finish(a);
  }

 private:
  Error Trace(const std::string& id, store::Tx& tx) const {
    models::Application trace;
    trace.Id = id;
    trace.Type = "trace";
    if (Error e = applications->StoreWithTx(trace, tx)) return e;
    return fail ? Error::New("probe refuses") : Error();
  }
};

class Kinds : public Pipeline {
 protected:
  void SetUp() override {
    Pipeline::SetUp();
    probe_ = std::make_shared<Probe>();
    probe_->applications = applications_;
    probed_ = std::make_shared<applicationUsecase>(
        Parts{.applications = applications_, .mybusinessentity_usecase = mybe_, .db = &db(), .kinds = {probe_},
              .pause = pause_,
              .limits = {}},
        []() -> const std::string& { return config::Settings().ApiKey; });
  }
  std::shared_ptr<Probe> probe_;
  std::shared_ptr<applicationUsecase> probed_;
};

TEST_F(Kinds, ARegisteredKindIsQueuedAndCompletedThroughItsHooksInOneTransaction) {
  const std::string e = Enterprise(0);
  // A failing hook abandons the whole of New: no application, no trace, no lock.
  probe_->fail = true;
  EXPECT_EQ(probed_->New("<x/>", kProbe, "", e, nullptr).Text(), "probe refuses");
  EXPECT_TRUE(Applications().empty());
  EXPECT_FALSE(Locked(e, kGetStockEntryLock));

  probe_->fail = false;
  ASSERT_FALSE(probed_->New("<x/>", kProbe, "", e, nullptr));
  EXPECT_EQ(Applications().size(), 2u) << "the application and its hook's trace";
  EXPECT_TRUE(Locked(e, kGetStockEntryLock)) << "the kind's lock is taken with it";
  EXPECT_TRUE(probed_->New("<x/>", kProbe, "", e, nullptr).Is(ErrListLocked()));

  models::Application a;
  for (const models::Application& s : Applications()) {
    if (s.Type == kProbe) a = s;
  }
  a.Status = std::string(kCompleted);
  models::Response r;
  // A failing completion leaves the application, and nothing runs after it.
  probe_->fail = true;
  EXPECT_EQ(probed_->ProcessResult(a, r).Text(), "probe refuses");
  EXPECT_EQ(applications_->GetByID(a.Id)->Status, kOutgoing);
  EXPECT_EQ(probe_->committed, 0);

  probe_->fail = false;
  ASSERT_FALSE(probed_->ProcessResult(a, r));
  EXPECT_FALSE(applications_->GetByID(a.Id).ok()) << "finished: removed, as the run-level setting says";
  EXPECT_TRUE(applications_->GetByID(a.Id + "-completed").ok());
  EXPECT_EQ(probe_->committed, 1);
}

TEST_F(Kinds, AKindNotRegisteredIsRefused) {
  const std::string e = Enterprise(0);
  // The stock list is a kind of the service, but not of this pipeline's table.
  EXPECT_EQ(probed_->New("<x/>", kGetStockEntryList, "", e, nullptr).Text(),
            "New: no application of type \"GetStockEntryList\" can be sent");
  EXPECT_TRUE(Applications().empty());
  models::Application a;
  a.Type = std::string(kGetStockEntryList);
  models::Response r;
  EXPECT_EQ(probed_->ProcessResult(a, r).Text(),
            "Accepted Applications worker: no result processing for application type \"GetStockEntryList\"");
}

using WorkerPause = Pipeline;

TEST_F(WorkerPause, EachWorkerRunsTheCyclesItsPauseLetsItAndEnds) {
  const std::string e = Enterprise(0);
  sandbox().SetTotals(5, 0);
  ASSERT_FALSE(QueueList(kGetVetDocumentList, e));

  pause_->cycles = 1;
  app_->OutgoingApplicationWorker();
  EXPECT_EQ(pause_->waits, 2) << "one pause before the cycle, one that ended the worker";
  EXPECT_EQ(Only().Status, kAccepted);

  // The sandbox answers IN_PROCESS first, then the completed list.
  pause_->cycles = 2;
  app_->AcceptedApplicationWorker();
  EXPECT_TRUE(Applications().empty());
  EXPECT_EQ(vetdocuments_->GetNumberOfVetDocuments(e), 5);
}

// The service's pause reads the process settings, which this test changes:
// what it tests is how the pause follows them.
TEST(SettingsPause, AChangedPauseCountsForThePauseUnderWay) {
  config::Snapshot<models::RunLevelSettings>& in_force = config::Settings().RunLevel.S;
  const std::shared_ptr<const models::RunLevelSettings> before = in_force.Get();
  models::RunLevelSettings s = *before;
  s.WorkerPause = 900;
  in_force.Set(s);

  SettingsPause pause;
  std::future<bool> waited = std::async(std::launch::async, [&pause] { return pause.Wait(); });
  // Another setting changed: the pause goes on.
  s.VDCount = before->VDCount + 1;
  in_force.Set(s);
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // The pause shortened below what has passed: it ends at once.
  s.WorkerPause = 0;
  in_force.Set(s);
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the pause did not wake";
  EXPECT_TRUE(waited.get());
  in_force.Set(*before);
}

}  // namespace
}  // namespace vesk::application::testing
