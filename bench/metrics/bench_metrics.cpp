// bench-metrics [seconds per phase, default 5] [rounds, default 3] [scrapes, default 2000]
//
// 1. A scrape of GET /metrics with every series filled: every route of the
//    service answered with three statuses, every remote operation with
//    three outcomes, every pipeline counter of every kind, a queue of 400
//    applications over every kind and status, the six catalogs and the
//    three store files. Prints the percentiles of the scrape over HTTP and of
//    Metrics::Scrape alone, and the exposition's size.
// 2. GET /enums in one process from two servers alike but for the metrics:
//    one with the observer installed, one without. Phases alternate (a round
//    is one of each); prints per phase and on average the throughput and
//    latency percentiles, and the ratio.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/routes.h"
#include "bench/support/cpu.h"
#include "bench/support/load.h"
#include "application/usecase/statuses.h"
#include "catalog/members.h"
#include "enums/delivery/http/enums_handler.h"
#include "log/log.h"
#include "metrics/metrics.h"
#include "middleware/auth.h"
#include "middleware/cors.h"
#include "persistence/files.h"
#include "support/http_harness.h"
#include "support/tempdir.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;
using http::testing::Client;
using http::testing::RequestText;

// The key each server's auth middleware is given; every request the bench sends carries it in its
// Authorization header.
const std::string kKey = "bench-key";
// Keep-alive connections the /enums load opens in each phase.
constexpr int kLoadConnections = 4;
// Application kinds: Fill gives them to the queued applications in turn and records every pipeline
// event once for each.
constexpr const char* kKinds[] = {"GetVetDocumentList", "GetStockEntryList", "ProcessIncomingConsignment",
                                  "ResolveDiscrepancy"};

// Every series the service can have, each with a value.
void Fill(metrics::Metrics& m, http::Server& every_route, application::ApplicationRepository& applications) {
  // Routes come from the server itself, so each pattern RegisterRoutes added gets answers with
  // statuses 200, 404 and 500.
  for (const http::RouteEntry& r : every_route.Routes()) {
    for (int status : {200, 404, 500}) m.Answered(r.pattern, status, std::chrono::microseconds(300));
  }
  // Remote operations grouped by service; each one below gets three calls, with status 200, 500
  // and 0.
  const std::pair<const char*, std::vector<const char*>> operations[] = {
      {"ApplicationManagementService", {"submitApplicationRequest", "receiveApplicationResultRequest"}},
      {"EnterpriseService", {"getActivityLocationListRequest", "getBusinessEntityListRequest",
                             "getBusinessEntityChangesListRequest", "getBusinessEntityByGuidRequest",
                             "getEnterpriseListRequest", "getEnterpriseChangesListRequest",
                             "getEnterpriseByGuidRequest"}},
      {"IkarService", {"getAllCountryListRequest", "getCountryChangesListRequest", "getCountryByGuidRequest",
                       "getRegionListByCountryRequest", "getRegionChangesListRequest", "getRegionByGuidRequest"}},
      {"DictionaryService", {"getUnitListRequest", "getUnitChangesListRequest", "getUnitByGuidRequest",
                             "getPurposeListRequest", "getPurposeChangesListRequest", "getPurposeByGuidRequest"}},
  };
  for (const auto& [service, ops] : operations) {
    for (const char* op : ops) {
      for (int status : {200, 500, 0}) m.Called(service, op, status, std::chrono::milliseconds(120));
    }
  }
  const std::string_view statuses[] = {application::kOutgoing,  application::kAccepted,  application::kInProcess,
                                       application::kCompleted, application::kRejected,  application::kWrongCount,
                                       application::kUnprocessable};
  // Kind is i % 4 and status i % 7. Since 4 and 7 share no factor, every 28 consecutive
  // applications cover all 28 kind and status pairs, so 400 covers each pair 14 or 15 times. A
  // failed Store is ignored.
  for (int i = 0; i < 400; ++i) {
    models::Application a;
    a.Id = "bench-" + std::to_string(i);
    a.Type = kKinds[i % 4];
    a.Status = std::string(statuses[i % 7]);
    a.RequestRawXML = std::string(2000, 'x');  // what a scrape reads past
    (void)applications.Store(a);
  }
  // Every event from 0 to kEventCount - 1, once per kind.
  for (const char* kind : kKinds) {
    for (int e = 0; e < application::kEventCount; ++e) m.Happened(static_cast<application::Event>(e), kind);
  }
}

// One timed run of the /enums load against one of the two servers; observed picks the one with
// metrics.
struct Phase {
  bool observed = false;
  std::vector<double> latencies_us;
  double seconds = 0;
  double cpu_seconds = 0;  // of the whole process, load clients included
};

// User plus system CPU time of the whole process, in seconds; a phase takes the difference of two
// readings.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Loads the given port until `seconds` have passed and keeps each request's latency. The measured
// duration, not the requested one, later divides the request count to give the rate.
void RunPhase(uint16_t port, Phase& phase, double seconds) {
  const double cpu_before = CpuSeconds();
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  phase.latencies_us =
      bench::KeepAliveLoad(port, RequestText("GET", "/enums", "Authorization: " + kKey + "\r\n"), kLoadConnections, end);
  phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  phase.cpu_seconds = CpuSeconds() - cpu_before;
}

}  // namespace

// Positional arguments; std::stod and std::stoi throw on text that is not a number.
int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 5;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
  const int scrapes = argc > 3 ? std::stoi(argv[3]) : 2000;
  // Log lines go to /dev/null, so writing them costs the load nearly nothing.
  std::FILE* devnull = std::fopen("/dev/null", "w");
  log::SetOutput(devnull, false);

  // The three store files live in a temporary directory; the metrics report on them and the
  // applications are stored in vesk.db.
  testing::TempDir dir;
  auto files = persistence::OpenStoreFiles(dir.path()).value();
  auto applications = application::ApplicationRepository::New(*files->vesk).value();
  // The six catalogs over catalog.db, handed to metrics->Read so that a scrape includes them.
  std::vector<std::shared_ptr<catalog::CatalogUsecase>> catalogs = {
      std::make_shared<catalog::EnterpriseUsecase>(catalog::EnterpriseRepository::New(*files->catalog).value()),
      std::make_shared<catalog::BusinessEntityUsecase>(catalog::BusinessEntityRepository::New(*files->catalog).value()),
      std::make_shared<catalog::CountryUsecase>(catalog::CountryRepository::New(*files->catalog).value()),
      std::make_shared<catalog::UnitUsecase>(catalog::UnitRepository::New(*files->catalog).value()),
      std::make_shared<catalog::RegionUsecase>(catalog::RegionRepository::New(*files->catalog).value()),
      std::make_shared<catalog::PurposeUsecase>(catalog::PurposeRepository::New(*files->catalog).value())};

  // Two servers alike, with the service's every route (for the route
  // labels), but for the observer.
  auto metrics = std::make_shared<metrics::Metrics>();
  app::Usecases routes;  // none but /enums and /metrics is called
  routes.enums = std::make_shared<enums::enumsUsecase>();
  routes.metrics = metrics;
  // Both servers get the same middleware and routes, /metrics included; only `observed` has the
  // observer installed below.
  http::Server observed, plain;
  for (http::Server* s : {&observed, &plain}) {
    s->Use(middleware::CORS());
    middleware::GoMiddleware auth{[]() -> const std::string& { return kKey; }, {}};
    s->Use([auth](http::Handler next) { return auth.AUTH(std::move(next)); });
    app::RegisterRoutes(*s, routes);
  }
  observed.Observe(metrics);
  // Sources a scrape reads: the three files, the application queue, the catalogs and the observed
  // server's load. The count of live log readers is fixed at zero.
  metrics->Read({.files = {{"vesk.db", files->vesk.get()},
                           {"catalog.db", files->catalog.get()},
                           {"settings.db", files->settings.get()}},
                 .applications = applications,
                 .catalogs = catalogs,
                 .server_load = [&observed] { return observed.load(); },
                 .live_log_readers = [] { return std::size_t{0}; }});
  // Runs after RegisterRoutes, because Fill takes its route labels from observed.Routes().
  Fill(*metrics, observed, *applications);
  // Both servers start listening here, each on its own port.
  http::testing::Running on(observed), off(plain);

  std::vector<double> over_http, alone, alone_cpu;
  std::size_t bytes = 0, lines = 0;
  {
    Client c(on.port());
    const std::string request = RequestText("GET", "/metrics", "Authorization: " + kKey + "\r\n");
    // All scrapes share one connection, and each is timed from send to parsed reply. Any failed
    // reply ends the bench. bytes and lines keep the size of the last reply.
    for (int i = 0; i < scrapes; ++i) {
      Clock::time_point t = Clock::now();
      c.Send(request);
      std::optional<http::testing::Reply> r = c.Read();
      over_http.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
      if (!r || r->status != 200) {
        std::fprintf(stderr, "GET /metrics failed\n");
        return 1;
      }
      bytes = r->body.size();
      lines = static_cast<std::size_t>(std::ranges::count(r->body, '\n'));
    }
    // Scrape() called directly on this thread, with no HTTP, timed by wall clock and by this
    // thread's CPU time.
    for (int i = 0; i < scrapes; ++i) {
      Clock::time_point t = Clock::now();
      const double cpu = bench::ThreadCpuSeconds();
      (void)metrics->Scrape();
      alone_cpu.push_back(1e6 * (bench::ThreadCpuSeconds() - cpu));
      alone.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
    }
  }
  std::printf("scrape, every series filled (%zu bytes, %zu lines), %d scrapes:\n", bytes, lines, scrapes);
  std::printf("  GET /metrics     p50 %7.1f us  p99 %7.1f us  (goal p99 < 1000 us: %s)\n", bench::Percentile(over_http, 0.5),
              bench::Percentile(over_http, 0.99), bench::Percentile(over_http, 0.99) < 1000 ? "met" : "NOT met");
  std::printf("  Scrape() alone   p50 %7.1f us  p99 %7.1f us;  its CPU time p50 %7.1f us  p99 %7.1f us\n",
              bench::Percentile(alone, 0.5), bench::Percentile(alone, 0.99), bench::Percentile(alone_cpu, 0.5),
              bench::Percentile(alone_cpu, 0.99));

  std::vector<Phase> phases(2 * rounds);
  // Even phases use the plain server and odd ones the observed server, so with 3 rounds the order
  // is plain, observed, plain, observed, plain, observed.
  for (std::size_t i = 0; i < phases.size(); ++i) phases[i].observed = i % 2 == 1;
  for (Phase& p : phases) RunPhase(p.observed ? on.port() : off.port(), p, seconds);
  std::printf("\nGET /enums over %d keep-alive connections, %.0f s per phase:\n", kLoadConnections, seconds);
  double rps[2] = {0, 0}, p50[2] = {0, 0}, p99[2] = {0, 0}, cpu_per_request[2] = {0, 0};
  for (Phase& p : phases) {
    const double r = p.latencies_us.size() / p.seconds;
    const double a = bench::Percentile(p.latencies_us, 0.50), b = bench::Percentile(p.latencies_us, 0.99);
    std::printf("  %-16s %8.0f req/s  p50 %6.1f us  p99 %6.1f us\n", p.observed ? "with metrics" : "without metrics", r,
                a, b);
    // The bool indexes the arrays (0 is without metrics, 1 is with), and adding each value divided
    // by rounds gives the mean over rounds.
    rps[p.observed] += r / rounds;
    // Microseconds of process CPU per request: for example, 4 s of CPU over 200000 requests gives
    // 20 us.
    cpu_per_request[p.observed] += 1e6 * p.cpu_seconds / p.latencies_us.size() / rounds;
    p50[p.observed] += a / rounds;
    p99[p.observed] += b / rounds;
  }
  // For example, 50000 req/s without and 49200 with gives 1.6% slower, which meets the 2% goal.
  const double slower = 100 * (1 - rps[1] / rps[0]);
  // What the observer adds to one request, apart from the load's noise.
  constexpr int kCalls = 1000000;
  const double cpu = bench::ThreadCpuSeconds();
  // Thread CPU time over a million calls gives the cost per call: 0.05 s in all is 0.05 us a call.
  for (int i = 0; i < kCalls; ++i) metrics->Answered("/enums", 200, std::chrono::microseconds(50));
  const double per_call_us = 1e6 * (bench::ThreadCpuSeconds() - cpu) / kCalls;
  std::printf("  mean: throughput with metrics %.1f%% of without (%.1f%% slower; goal: 2%% at most: %s); "
              "p50 %+.1f%%, p99 %+.1f%%\n",
              100 * rps[1] / rps[0], slower, slower <= 2 ? "met" : "NOT met", 100 * (p50[1] / p50[0] - 1),
              100 * (p99[1] / p99[0] - 1));
  // Divides that cost by the CPU spent per request without metrics: 0.05 us against 20 us prints
  // 0.25%.
  std::printf("  the observer alone: %.3f us of CPU per request, %.2f%% of the CPU the process spent per /enums "
              "request without it\n",
              per_call_us, 100 * per_call_us / cpu_per_request[0]);
  // Stops both servers.
  on.StopAndJoin();
  off.StopAndJoin();
  return 0;
}
