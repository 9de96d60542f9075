// bench-pipeline: the application pipeline against the sandbox.
//
//   bench-pipeline [--pages N] [--runs N]
//
// 1. End to end: one document list of N pages (default 1000) of 100
//    documents, submitted, polled (one "IN_PROCESS" answer per page) and
//    merged page by page, the workers' cycles run back to back (no pause).
//    Reports documents stored per second and the share of the time spent in
//    the store's commit I/O (page writes and syncs, timed in the store's Env).
// 2. The merge of one 1000-document result page in its one transaction
//    (documents, the application's end, the lock) against a bulk load of the
//    same keys and JSON values in one transaction of a fresh file: the rate
//    of each over the same bytes, best of --runs.
//
// Standard error (the per-document store lines, the workers' progress) goes
// to /dev/null; the figures go to standard output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "application/usecase/application_usecase.h"
#include "application/usecase/list_request.h"
#include "application/usecase/statuses.h"
#include "base/uuid.h"
#include "config/params.h"
#include "json/json.h"
#include "log/log.h"
#include "myBusinessEntity/usecase/myBusinessEntity_usecase.h"
#include "sandbox/documents.h"
#include "stockEntry/usecase/kinds.h"
#include "store/env.h"
#include "store/store.h"
#include "support/sandbox.h"
#include "support/tempdir.h"
#include "vetDocument/usecase/kinds.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;

// Seconds elapsed on the monotonic clock since `since`. It is used both for the phase timings and
// for each timed write and sync in TimedFile.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Prints to standard output rather than standard error, because main redirects standard error to
// /dev/null before either phase runs and a message there would be lost. Exits with status 1.
void Die(const std::string& what) {
  std::fprintf(stdout, "bench-pipeline: %s\n", what.c_str());
  std::exit(1);
}

// The default Env, with the time spent writing and syncing files added up.
class TimedEnv : public store::Env {
 public:
  // Running total, in seconds, of every Write and Sync on the files this Env opened. Each
  // TimedFile holds a reference to it, so the TimedEnv must outlive its files. In EndToEnd it is
  // declared before the Pipeline, which is therefore destroyed first.
  double io_seconds = 0;

  uint32_t PageSize() override { return base_->PageSize(); }
  // Opens through the default Env. Only on success is the file wrapped so that its writes and
  // syncs add to io_seconds; on failure `out` is left as it was and the status is passed back.
  store::Status OpenFile(const std::string& path, bool read_only, uint32_t mode,
                         std::unique_ptr<store::File>* out) override {
    std::unique_ptr<store::File> f;
    store::Status s = base_->OpenFile(path, read_only, mode, &f);
    if (s.ok()) *out = std::make_unique<TimedFile>(std::move(f), io_seconds);
    return s;
  }
  store::Status SyncDir(const std::string& path) override { return base_->SyncDir(path); }
  store::Status LockFile(const std::string& path, uint32_t mode, std::unique_ptr<store::FileLock>* out) override {
    return base_->LockFile(path, mode, out);
  }
  bool LockHeld(const std::string& path) override { return base_->LockHeld(path); }

 private:
  // Forwards every call to the wrapped file. Only Write and Sync are timed, so reads, size
  // queries, truncation and mapping stay out of the commit I/O figure.
  class TimedFile : public store::File {
   public:
    TimedFile(std::unique_ptr<store::File> f, double& total) : f_(std::move(f)), total_(total) {}
    store::Status Read(uint64_t offset, size_t n, void* dst, size_t* got) override {
      return f_->Read(offset, n, dst, got);
    }
    store::Status Write(uint64_t offset, std::span<const store::ConstBuffer> pieces) override {
      const auto start = Clock::now();
      store::Status s = f_->Write(offset, pieces);
      // The time is added whether or not the write succeeded.
      total_ += Seconds(start);
      return s;
    }
    store::Status Sync() override {
      const auto start = Clock::now();
      store::Status s = f_->Sync();
      total_ += Seconds(start);
      return s;
    }
    store::Status Size(uint64_t* size) override { return f_->Size(size); }
    store::Status Truncate(uint64_t size) override { return f_->Truncate(size); }
    store::Status Map(uint64_t size, std::shared_ptr<const store::Mapping>* out) override { return f_->Map(size, out); }

   private:
    std::unique_ptr<store::File> f_;
    double& total_;
  };
  // Every call that is not timed goes straight to the default Env.
  store::Env* base_ = store::Env::Default();
};

// The pipeline over fresh store files in `dir`, its own business entity learned.
struct Pipeline {
  // Only vesk_db is opened with the caller's Env. catalog_db uses default options, so its I/O
  // never counts in io_seconds.
  std::unique_ptr<store::DB> vesk_db, catalog_db;
  std::shared_ptr<application::ApplicationRepository> applications;
  std::shared_ptr<vetDocument::VetDocumentRepository> vetdocuments;
  std::shared_ptr<myBusinessEntity::MyBusinessEntityUsecase> mybe;
  std::shared_ptr<application::applicationUsecase> app;

  // Both files are named after `name`, so each caller passes a distinct name to start from empty
  // stores in the shared directory. Failing to open either file, or failing the issuer check at
  // the end, ends the process through Die.
  Pipeline(const testing::TempDir& dir, const std::string& name, store::Env* env, const std::string& issuer) {
    store::Options o;
    o.env = env;
    if (!store::DB::Open(dir.File(name + "-vesk.db"), o, &vesk_db).ok() ||
        !store::DB::Open(dir.File(name + "-catalog.db"), store::Options{}, &catalog_db).ok()) {
      Die("cannot open the store files");
    }
    applications = application::ApplicationRepository::New(*vesk_db).value();
    vetdocuments = std::make_shared<vetDocument::VetDocumentRepository>(*vesk_db);
    auto stock = std::make_shared<stockEntry::StockEntryRepository>(*vesk_db);
    auto mybe_repo = myBusinessEntity::MyBusinessEntityRepository::New(*vesk_db).value();
    auto enterprises = catalog::EnterpriseRepository::New(*catalog_db).value();
    auto enterprise_usecase = std::make_shared<catalog::EnterpriseUsecase>(enterprises);
    mybe = std::make_shared<myBusinessEntity::MyBusinessEntityUsecase>(
        mybe_repo, enterprises,
        myBusinessEntity::Counts{
            .documents = [d = vetdocuments](const std::string& e) { return d->GetNumberOfVetDocuments(e); },
            .stock_entries = [stock](const std::string& e) { return stock->GetNumberOfStockEntries(e); }},
        enterprise_usecase);
    // The usecase gets the vet document kinds and the stock entry kinds in one list, vet documents
    // first.
    std::vector<std::shared_ptr<const application::Kind>> kinds = vetDocument::Kinds(vetdocuments);
    for (auto& k : stockEntry::Kinds(stock)) kinds.push_back(std::move(k));
    // The cycles are run back to back by the bench itself, never by a worker.
    app = std::make_shared<application::applicationUsecase>(
        application::Parts{.applications = applications,
                           .mybusinessentity_usecase = mybe,
                           .db = vesk_db.get(),
                           .kinds = std::move(kinds),
                           .pause = nullptr,
                           .limits = {}},
        []() -> const std::string& { return config::Settings().ApiKey; });
    if (Error err = mybe->CheckActivityLocationList(issuer)) Die(err.Text());
  }

  // Fetches every application on each call. The pipeline counts as idle once none is outgoing,
  // accepted or in process, so applications in any other status do not keep the bench's loop
  // running.
  bool Idle() {
    const std::vector<models::Application> all = applications->Fetch().value();
    for (const models::Application& a : all) {
      if (a.Status == application::kOutgoing || a.Status == application::kAccepted ||
          a.Status == application::kInProcess) {
        return false;
      }
    }
    return true;
  }
};

// XML body of a document list request for `enterprise` with `count` documents per page, framed by
// the shared list request start and end for the getVetDocumentList operation.
std::string ListBody(const std::string& enterprise, int count) {
  constexpr std::string_view kOperation = "vesk:getVetDocumentListRequest";
  return application::ListRequestStart(kOperation, "bench", count) + "  <dt:enterpriseGuid>" + enterprise +
         "</dt:enterpriseGuid>\n" + application::ListRequestEnd(kOperation);
}

void EndToEnd(testing::Sandbox& sandbox, const testing::TempDir& dir, uint64_t pages) {
  constexpr int kPage = 100;
  const std::string enterprise = sandbox.Guid("enterprises", 0);
  // The sandbox serves pages*kPage documents; for example, 1000 pages give 100,000 documents,
  // which the final count must match exactly.
  sandbox.SetTotals(pages * kPage, 0);
  TimedEnv env;
  Pipeline p(dir, "e2e", &env, sandbox.issuer());
  // Reset after the Pipeline is built, so opening the files and setting up buckets do not count as
  // commit I/O.
  env.io_seconds = 0;
  // One list request asking kPage documents per page; the cycles below must fetch and merge every
  // page.
  if (Error err = p.app->New(ListBody(enterprise, kPage), vetDocument::kGetVetDocumentList, "", enterprise, nullptr)) {
    Die(err.Text());
  }
  const auto start = Clock::now();
  // Each pass runs the outgoing cycle and then the accepted cycle with no pause. The clock covers
  // only this loop, so the submission above is not timed.
  while (!p.Idle()) {
    p.app->OutgoingCycle();
    p.app->AcceptedCycle();
  }
  const double total = Seconds(start);
  const int32_t stored = p.vetdocuments->GetNumberOfVetDocuments(enterprise);
  // A count off in either direction ends the run, so a rate is printed only for a complete merge.
  if (static_cast<uint64_t>(stored) != pages * kPage) Die("stored " + std::to_string(stored) + " documents");
  // The rate is stored/total and the commit I/O share is io_seconds/total*100; for example, 12 s
  // of I/O in a 40 s loop prints 30%.
  std::printf("end to end: %llu pages of %d documents in %.1f s: %.0f documents/s; commit I/O %.1f s (%.0f%%)\n",
              static_cast<unsigned long long>(pages), kPage, total, stored / total, env.io_seconds,
              100 * env.io_seconds / total);
}

void MergeAgainstBulkLoad(testing::Sandbox& sandbox, const testing::TempDir& dir, int runs) {
  constexpr uint64_t kDocuments = 1000;
  const std::string enterprise = sandbox.Guid("enterprises", 1);
  std::vector<models::VetDocument> page;
  std::vector<std::pair<std::string, std::string>> values;
  size_t bytes = 0;
  // Each document is made once and marshalled with LocalStatus "INCOMING". These JSON values,
  // keyed by UUID, are what the bulk load writes. Their byte total, key plus value, is the
  // numerator of both MB/s figures.
  for (uint64_t n = 0; n < kDocuments; ++n) {
    page.push_back(sandbox::MakeVetDocument(sandbox.dataset(), 1, n));
    models::VetDocument stored = page.back();
    stored.LocalStatus = "INCOMING";
    std::string v;
    if (json::Marshal(stored, v)) Die("cannot marshal a document");
    bytes += stored.UUID.size() + v.size();
    values.emplace_back(stored.UUID, std::move(v));
  }
  // Lowest time over the runs. It starts at 1e9 s so that the first run always replaces it.
  double best_merge = 1e9, best_load = 1e9;
  for (int run = 0; run < runs; ++run) {
    const std::string name = "merge" + std::to_string(run);
    // A new file name per run (merge0, merge1, ...) makes every merge start on empty stores rather
    // than over the previous run's documents.
    Pipeline p(dir, name, nullptr, sandbox.issuer());
    models::Application a;
    a.Id = NewUUID();
    a.Type = std::string(vetDocument::kGetVetDocumentList);
    a.EnterpriseGUID = enterprise;
    // The application is marked completed and carries, in DataRawXML, the request that the page
    // answers.
    a.Status = std::string(application::kCompleted);
    // The page answers a request for the list's first page.
    a.DataRawXML = ListBody(enterprise, static_cast<int>(kDocuments));
    models::Response r;
    models::VetDocumentList& list = r.Result.GetVetDocumentListResponse.VetDocumentList;
    list.Total = list.Count = static_cast<int32_t>(kDocuments);
    list.VetDocuments = page;
    // Only ProcessResult is timed; building the response and copying the page happen before the
    // clock starts.
    auto start = Clock::now();
    if (Error err = p.app->ProcessResult(a, r)) Die(err.Text());
    best_merge = std::min(best_merge, Seconds(start));
    // The merge must leave exactly 1000 documents for the enterprise; anything else ends the
    // bench.
    if (p.vetdocuments->GetNumberOfVetDocuments(enterprise) != static_cast<int32_t>(kDocuments))
      Die("merge lost documents");

    std::unique_ptr<store::DB> db;
    // A separate new file per run with default options, filled in one Update transaction.
    if (!store::DB::Open(dir.File("load" + std::to_string(run) + ".db"), store::Options{}, &db).ok()) Die("open");
    start = Clock::now();
    store::Status s = db->Update([&](store::Tx& tx) {
      store::Bucket* b = nullptr;
      store::Status made = tx.CreateBucketIfNotExists(enterprise + "-vetdocuments", &b);
      // Stops at the first failed Put. The failing status is returned from the transaction, and
      // Die reports it.
      for (size_t i = 0; made.ok() && i < values.size(); ++i) made = b->Put(values[i].first, values[i].second);
      return made;
    });
    if (!s.ok()) Die(s.ToString());
    best_load = std::min(best_load, Seconds(start));
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("merge of one %llu-document page: %.2f MB in %.1f ms = %.1f MB/s\n",
              static_cast<unsigned long long>(kDocuments), mb, best_merge * 1e3, mb / best_merge);
  std::printf("bulk load of the same bytes:      %.2f MB in %.1f ms = %.1f MB/s\n", mb, best_load * 1e3,
              mb / best_load);
  // Both times cover the same bytes, so best_load/best_merge equals the merge rate over the load
  // rate. For example, a 20 ms load and a 40 ms merge give 0.50.
  std::printf("merge / bulk load: %.2f (goal >= 0.5)\n", best_load / best_merge);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t pages = 1000;
  int runs = 5;
  // Arguments are read as flag-value pairs. An unknown flag skips its value too, and a last flag
  // with no value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pages") == 0) pages = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  testing::SandboxConfig sc;
  sc.api_key = "bench-api-key";
  sc.sizes = {{"businessEntities", 40}, {"enterprises", 40}};
  testing::Sandbox sandbox(sc);
  // Points certificate lookups at the sandbox's CA file, overwriting any value already set.
  setenv("SSL_CERT_FILE", sandbox.ca_file().c_str(), 1);
  config::Params& s = config::Settings();
  // Assigns only the ServiceURLs base of the settings, replacing the service addresses with the
  // sandbox's and keeping the other fields, which the lines below fill in.
  static_cast<config::ServiceURLs&>(s) = config::ServiceURLs::On(sandbox.base_url());
  s.AuthLogin = sandbox.login();
  s.AuthPassword = sandbox.password();
  s.ApiKey = sandbox.api_key();
  s.IssuerID = sandbox.issuer();
  models::RunLevelSettings r;
  r.RemoveCompletedApplications = true;
  s.RunLevel.S.Set(r);
  log::SetLevel(log::Level::kError);
  // Done only after the sandbox is up and the settings are in place, so any failure before this
  // point still reaches standard error.
  if (std::freopen("/dev/null", "w", stderr) == nullptr) Die("cannot silence standard error");

  testing::TempDir dir;
  // The merge comparison runs first, on enterprise index 1. The end to end run follows on index 0
  // in the same directory, with different file names.
  MergeAgainstBulkLoad(sandbox, dir, runs);
  EndToEnd(sandbox, dir, pages);
}
