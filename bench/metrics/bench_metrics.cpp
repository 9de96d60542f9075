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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/routes.h"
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

const std::string kKey = "bench-key";
constexpr int kLoadConnections = 4;
constexpr const char* kKinds[] = {"GetVetDocumentList", "GetStockEntryList", "ProcessIncomingConsignment",
                                  "ResolveDiscrepancy"};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * (v.size() - 1));
  std::nth_element(v.begin(), v.begin() + k, v.end());
  return v[k];
}

void Guard(http::Server& server) {
  server.Use(middleware::CORS());
  middleware::GoMiddleware auth{[]() -> const std::string& { return kKey; }, {}};
  server.Use([auth](http::Handler next) { return auth.AUTH(std::move(next)); });
}

// Every series the service can have, each with a value.
void Fill(metrics::Metrics& m, http::Server& every_route, application::ApplicationRepository& applications) {
  for (const http::RouteEntry& r : every_route.Routes()) {
    for (int status : {200, 404, 500}) m.Answered(r.pattern, status, std::chrono::microseconds(300));
  }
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
  for (int i = 0; i < 400; ++i) {
    models::Application a;
    a.Id = "bench-" + std::to_string(i);
    a.Type = kKinds[i % 4];
    a.Status = std::string(statuses[i % 7]);
    a.RequestRawXML = std::string(2000, 'x');  // what a scrape reads past
    (void)applications.Store(a);
  }
  for (const char* kind : kKinds) {
    for (int e = 0; e < application::kEventCount; ++e) m.Happened(static_cast<application::Event>(e), kind);
  }
}

struct Phase {
  bool observed = false;
  std::vector<double> latencies_us;
  double seconds = 0;
};

void RunPhase(uint16_t port, Phase& phase, double seconds) {
  std::vector<std::vector<double>> lat(kLoadConnections);
  std::vector<std::thread> load;
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const std::string request = RequestText("GET", "/enums", "Authorization: " + kKey + "\r\n");
  for (int i = 0; i < kLoadConnections; ++i) {
    load.emplace_back([&, i] {
      Client c(port);
      while (Clock::now() < end) {
        Clock::time_point t = Clock::now();
        c.Send(request);
        if (!c.Read()) return;
        lat[i].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
      }
    });
  }
  for (auto& t : load) t.join();
  phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& l : lat) phase.latencies_us.insert(phase.latencies_us.end(), l.begin(), l.end());
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 5;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
  const int scrapes = argc > 3 ? std::stoi(argv[3]) : 2000;
  std::FILE* devnull = std::fopen("/dev/null", "w");
  log::SetOutput(devnull, false);

  testing::TempDir dir;
  auto files = persistence::OpenStoreFiles(dir.path()).value();
  auto applications = application::ApplicationRepository::New(*files->vesk).value();
  std::vector<std::shared_ptr<catalog::CatalogUsecase>> catalogs = {
      std::make_shared<catalog::EnterpriseUsecase>(catalog::EnterpriseRepository::New(*files->catalog).value()),
      std::make_shared<catalog::BusinessEntityUsecase>(catalog::BusinessEntityRepository::New(*files->catalog).value()),
      std::make_shared<catalog::CountryUsecase>(catalog::CountryRepository::New(*files->catalog).value()),
      std::make_shared<catalog::UnitUsecase>(catalog::UnitRepository::New(*files->catalog).value()),
      std::make_shared<catalog::RegionUsecase>(catalog::RegionRepository::New(*files->catalog).value()),
      std::make_shared<catalog::PurposeUsecase>(catalog::PurposeRepository::New(*files->catalog).value())};

  // The observed server: the service's every route, for the route labels.
  auto metrics = std::make_shared<metrics::Metrics>();
  http::Server observed;
  Guard(observed);
  observed.Observe(metrics);
  app::Usecases routes;  // none but /enums and /metrics is called
  routes.enums = std::make_shared<enums::enumsUsecase>();
  routes.metrics = metrics;
  app::RegisterRoutes(observed, routes);
  metrics->Read({.files = {{"vesk.db", files->vesk.get()},
                           {"catalog.db", files->catalog.get()},
                           {"settings.db", files->settings.get()}},
                 .applications = applications,
                 .catalogs = catalogs,
                 .server_load = [&observed] { return observed.load(); },
                 .live_log_readers = [] { return std::size_t{0}; }});
  Fill(*metrics, observed, *applications);
  http::Server plain;
  Guard(plain);
  enums::NewEnumsHandler(plain, std::make_shared<enums::enumsUsecase>());
  http::testing::Running on(observed), off(plain);

  std::vector<double> over_http, alone;
  std::size_t bytes = 0, lines = 0;
  {
    Client c(on.port());
    const std::string request = RequestText("GET", "/metrics", "Authorization: " + kKey + "\r\n");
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
    for (int i = 0; i < scrapes; ++i) {
      Clock::time_point t = Clock::now();
      (void)metrics->Scrape();
      alone.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
    }
  }
  std::printf("scrape, every series filled (%zu bytes, %zu lines), %d scrapes:\n", bytes, lines, scrapes);
  std::printf("  GET /metrics     p50 %7.1f us  p99 %7.1f us  (goal p99 < 1000 us: %s)\n", Percentile(over_http, 0.5),
              Percentile(over_http, 0.99), Percentile(over_http, 0.99) < 1000 ? "met" : "NOT met");
  std::printf("  Scrape() alone   p50 %7.1f us  p99 %7.1f us\n", Percentile(alone, 0.5), Percentile(alone, 0.99));

  std::vector<Phase> phases(2 * rounds);
  for (std::size_t i = 0; i < phases.size(); ++i) phases[i].observed = i % 2 == 1;
  for (Phase& p : phases) RunPhase(p.observed ? on.port() : off.port(), p, seconds);
  std::printf("\nGET /enums over %d keep-alive connections, %.0f s per phase:\n", kLoadConnections, seconds);
  double rps[2] = {0, 0}, p50[2] = {0, 0}, p99[2] = {0, 0};
  for (Phase& p : phases) {
    const double r = p.latencies_us.size() / p.seconds;
    const double a = Percentile(p.latencies_us, 0.50), b = Percentile(p.latencies_us, 0.99);
    std::printf("  %-16s %8.0f req/s  p50 %6.1f us  p99 %6.1f us\n", p.observed ? "with metrics" : "without metrics", r,
                a, b);
    rps[p.observed] += r / rounds;
    p50[p.observed] += a / rounds;
    p99[p.observed] += b / rounds;
  }
  const double slower = 100 * (1 - rps[1] / rps[0]);
  std::printf("  mean: throughput with metrics %.1f%% of without (%.1f%% slower; goal: 2%% at most: %s); "
              "p50 %+.1f%%, p99 %+.1f%%\n",
              100 * rps[1] / rps[0], slower, slower <= 2 ? "met" : "NOT met", 100 * (p50[1] / p50[0] - 1),
              100 * (p99[1] / p99[0] - 1));
  on.StopAndJoin();
  off.StopAndJoin();
  return 0;
}
