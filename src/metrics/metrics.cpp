/*
 * Registers the process's Prometheus families once in its own registry and records into them.
 * Answered and Called are hit for each HTTP request and remote call, and Happened for each
 * pipeline event. Scrape refreshes the gauges fed by the Sources callbacks, then collects and
 * formats the registry. scrape_mu_ orders Read against Scrape, so the sources are never replaced
 * during a read, and routes_ caches each route's series so the request path avoids building label
 * maps.
 */
#include "metrics/metrics.h"

#include "metrics/exposition.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace vesk::metrics {
namespace {

using prometheus::Counter;
using prometheus::Family;
using prometheus::Gauge;
using prometheus::Histogram;
using Seconds = std::chrono::duration<double>;

// Answers of the service take from well under a millisecond (a lookup) to
// many seconds (a large catalog as JSON). Few buckets: every route has its
// histogram, and each bucket is a line of every scrape.
const Histogram::BucketBoundaries kHttpBuckets = {0.001, 0.005, 0.025, 0.1, 0.5, 2.5, 10};
// Remote calls take from tens of milliseconds to the deployment's deadline.
const Histogram::BucketBoundaries kRemoteBuckets = {0.1, 0.5, 1, 2.5, 10, 30, 120};

// The route label of a request that no route served.
constexpr std::string_view kUnrouted = "unrouted";
// The outcome label of a remote call that brought no whole answer.
constexpr std::string_view kTransportError = "transport_error";

// The counter of each pipeline event, in the order of application::Event.
struct EventFamily {
  const char* name;
  const char* help;
};
// Entry i must describe Event value i, because Families and Happened index this list by the
// event's number.
constexpr std::array<EventFamily, application::kEventCount> kEvents = {{
    {"vesk_applications_created_total", "Applications queued OUTGOING, the next pages of lists included."},
    {"vesk_applications_submitted_total", "Submissions the remote service answered with an application status."},
    {"vesk_applications_polled_total", "Result requests the remote service answered."},
    {"vesk_applications_completed_total", "Applications completed and merged into the store."},
    {"vesk_applications_rejected_total", "Applications that ended REJECTED."},
    {"vesk_applications_unprocessable_total", "Applications that ended UNPROCESSABLE."},
}};

template <class T>
Family<T>& Build(prometheus::detail::Builder<T> builder, prometheus::Registry& r, const char* name,
                 const char* help) {
  // Register returns the family that the registry keeps, so the reference outlives the temporary
  // builder.
  return builder.Name(name).Help(help).Register(r);
}

Family<Gauge>& GaugeFamily(prometheus::Registry& r, const char* name, const char* help) {
  return Build(prometheus::BuildGauge(), r, name, help);
}

}  // namespace

struct Metrics::Families {
  // Unlabelled gauges are added once, with an empty label set, and kept as references; labelled
  // families get their series as values arrive.
  explicit Families(prometheus::Registry& r)
      : http_requests(Build(prometheus::BuildCounter(), r, "vesk_http_requests_total",
                            "HTTP requests answered, by route pattern and status.")),
        http_duration(Build(prometheus::BuildHistogram(), r, "vesk_http_request_duration_seconds",
                            "Time from a request's header to its answer, by route pattern.")),
        connections(GaugeFamily(r, "vesk_http_connections_open", "HTTP connections being served.").Add({})),
        body_bytes(GaugeFamily(r, "vesk_http_body_budget_bytes_in_use",
                               "Bytes of the request body budget held by requests.")
                       .Add({})),
        live_log_readers(GaugeFamily(r, "vesk_live_log_readers", "Live log readers connected.").Add({})),
        remote_calls(Build(prometheus::BuildCounter(), r, "vesk_remote_calls_total",
                           "Calls to the remote service, by service, operation and outcome (HTTP status or "
                           "transport_error).")),
        remote_duration(Build(prometheus::BuildHistogram(), r, "vesk_remote_call_duration_seconds",
                              "Duration of calls to the remote service, by service and operation.")),
        applications(GaugeFamily(r, "vesk_applications", "Applications in the queue, by type and status.")),
        catalog_records(GaugeFamily(r, "vesk_catalog_records", "Records stored, by catalog.")),
        catalog_synced(GaugeFamily(r, "vesk_catalog_sync_timestamp_seconds",
                                   "Start of the last successful synchronisation (the sync time), by catalog.")),
        catalog_took(GaugeFamily(r, "vesk_catalog_last_sync_duration_seconds",
                                 "Duration of the last synchronisation since start, by catalog; 0 before the "
                                 "first.")),
        file_bytes(GaugeFamily(r, "vesk_store_file_bytes", "Size of the store file.")),
        file_pages(GaugeFamily(r, "vesk_store_pages_in_use", "Pages of the store file in use.")),
        file_free(GaugeFamily(r, "vesk_store_free_pages", "Free pages of the store file.")) {
    for (std::size_t i = 0; i < kEvents.size(); ++i) {
      // Each event family is registered under the name and help found at the same index of
      // kEvents.
      events[i] = &Build(prometheus::BuildCounter(), r, kEvents[i].name, kEvents[i].help);
    }
  }

  Family<Counter>& http_requests;
  Family<Histogram>& http_duration;
  Gauge& connections;
  Gauge& body_bytes;
  Gauge& live_log_readers;
  Family<Counter>& remote_calls;
  Family<Histogram>& remote_duration;
  // Filled by the constructor's loop with one family per event, indexed by the event's number.
  std::array<Family<Counter>*, application::kEventCount> events{};
  Family<Gauge>& applications;
  Family<Gauge>& catalog_records;
  Family<Gauge>& catalog_synced;
  Family<Gauge>& catalog_took;
  Family<Gauge>& file_bytes;
  Family<Gauge>& file_pages;
  Family<Gauge>& file_free;
  // The queue's gauges set by the last scrape; a pair gone from the queue
  // since reads 0, not its last count.
  std::vector<Gauge*> queue;
};

// Every request looks its series up here, by the route's text, instead of
// building the labels Family::Add hashes.
struct Metrics::Routes {
  struct Hash {
    using is_transparent = void;
    // The transparent hash lets find take the route as a string_view without allocating a string.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Series {
    Histogram* latency;
    // Searched linearly, because a route answers with few distinct statuses.
    std::vector<std::pair<int, Counter*>> by_status;  // few per route
  };
  // Guards by_route and every by_status vector; the series themselves are updated outside it.
  std::mutex mu;
  std::unordered_map<std::string, Series, Hash, std::equal_to<>> by_route;
};

Metrics::Metrics()
    : registry_(std::make_shared<prometheus::Registry>()),
      f_(std::make_unique<Families>(*registry_)),
      routes_(std::make_unique<Routes>()) {}

Metrics::~Metrics() = default;

void Metrics::Read(Sources sources) {
  std::lock_guard lock(scrape_mu_);
  sources_ = std::move(sources);
}

void Metrics::Answered(std::string_view route, int status, std::chrono::steady_clock::duration took) {
  // Requests that no route served share one series, labelled unrouted.
  if (route.empty()) route = kUnrouted;
  Counter* count = nullptr;
  Histogram* latency = nullptr;
  {
    std::lock_guard lock(routes_->mu);
    auto it = routes_->by_route.find(route);
    if (it == routes_->by_route.end()) {
      // The first request of a route adds its histogram to the family, which keeps the series.
      // Pointers taken here stay usable after the lock is released, because nothing here removes a
      // series.
      Histogram& h = f_->http_duration.Add({{"route", std::string(route)}}, kHttpBuckets);
      it = routes_->by_route.emplace(std::string(route), Routes::Series{&h, {}}).first;
    }
    Routes::Series& s = it->second;
    auto st = std::ranges::find(s.by_status, status, &std::pair<int, Counter*>::first);
    if (st == s.by_status.end()) {
      Counter& c = f_->http_requests.Add({{"route", std::string(route)}, {"status", std::to_string(status)}});
      // A new status for a known route adds only its counter; the route's histogram is shared by
      // all its statuses.
      st = s.by_status.insert(s.by_status.end(), {status, &c});
    }
    count = st->second;
    latency = s.latency;
  }
  // Counting and observing happen after the lock, so requests of different routes wait only for
  // the map lookup.
  count->Increment();
  latency->Observe(std::chrono::duration_cast<Seconds>(took).count());
}

void Metrics::Called(std::string_view service, std::string_view operation, int status,
                     std::chrono::steady_clock::duration took) {
  // A positive status becomes its number, so 503 gives "503"; zero or less means no whole answer
  // and gives transport_error.
  const std::string outcome = status > 0 ? std::to_string(status) : std::string(kTransportError);
  prometheus::Labels labels{{"service", std::string(service)}, {"operation", std::string(operation)}};
  // The histogram is labelled by service and operation only. The outcome is added afterwards for
  // the counter alone, so all outcomes of one operation share one latency series.
  f_->remote_duration.Add(labels, kRemoteBuckets).Observe(std::chrono::duration_cast<Seconds>(took).count());
  labels.emplace("outcome", outcome);
  f_->remote_calls.Add(labels).Increment();
}

void Metrics::Happened(application::Event event, std::string_view type) {
  // Each call passes the labels to Add, which returns the existing series for a type seen before.
  f_->events[static_cast<std::size_t>(event)]->Add({{"type", std::string(type)}}).Increment();
}

void Metrics::ReadSources() {
  // Called only from Scrape, under scrape_mu_, so sources_ cannot change mid-read.
  const Sources& s = sources_;
  // Each source is optional: an empty callback or a null pointer leaves its gauges untouched.
  if (s.server_load) {
    const http::Load load = s.server_load();
    f_->connections.Set(static_cast<double>(load.connections));
    f_->body_bytes.Set(static_cast<double>(load.body_bytes));
  }
  if (s.live_log_readers) f_->live_log_readers.Set(static_cast<double>(s.live_log_readers()));
  for (const auto& [name, db] : s.files) {
    const store::DB::Usage u = db->usage();
    const prometheus::Labels labels{{"file", name}};
    f_->file_bytes.Add(labels).Set(static_cast<double>(u.file_bytes));
    // Pages in use are the total pages less the free ones, so 100 pages with 12 free read 88.
    f_->file_pages.Add(labels).Set(static_cast<double>(u.pages - u.free_pages));
    f_->file_free.Add(labels).Set(static_cast<double>(u.free_pages));
  }
  // A source that cannot be read leaves its series as the last scrape saw them.
  for (const auto& c : s.catalogs) {
    Result<catalog::CatalogUsecase::Freshness> fr = c->ReadFreshness();
    if (!fr.ok()) continue;
    const prometheus::Labels labels{{"catalog", std::string(c->names().bucket)}};
    f_->catalog_records.Add(labels).Set(static_cast<double>(fr->records));
    // Seconds with a fraction: Unix() 100 and 250000000 nanoseconds give 100.25.
    f_->catalog_synced.Add(labels).Set(static_cast<double>(fr->synced.Unix()) + fr->synced.Nanosecond() / 1e9);
    f_->catalog_took.Add(labels).Set(fr->last_took.count());
  }
  if (s.applications) {
    Result<application::ApplicationRepository::Tally> tally = s.applications->CountByTypeAndStatus();
    if (tally.ok()) {
      // The last scrape's gauges are zeroed before the new tally is set. A failed tally skips both
      // steps, so the counts stay as they were.
      for (Gauge* g : f_->queue) g->Set(0);
      f_->queue.clear();
      for (const auto& [place, n] : *tally) {
        Gauge& g = f_->applications.Add({{"type", place.first}, {"status", place.second}});
        g.Set(static_cast<double>(n));
        f_->queue.push_back(&g);
      }
    }
  }
}

// The exposition goes into one string reserved for the size of the last one.
std::string Metrics::Scrape() {
  std::lock_guard lock(scrape_mu_);
  ReadSources();
  std::string text;
  // Reserves an eighth more than the last exposition: after 80000 bytes, 90000 are reserved, so
  // the text usually grows without reallocating.
  text.reserve(last_size_ + last_size_ / 8);
  // Collect reads every series registered so far, including those ReadSources has just set.
  AppendExposition(registry_->Collect(), text);
  last_size_ = text.size();
  return text;
}

}  // namespace vesk::metrics
