// The metrics as a scrape shows them, fed by the real pieces: the HTTP
// server, the application pipeline and the catalogs against the sandbox,
// and the store files. Every scrape must parse as the text format.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "catalog/members.h"
#include "metrics/exposition.h"
#include "metrics/metrics.h"
#include "pipeline/fixture.h"
#include "remote/client.h"
#include "support/http_harness.h"
#include "support/pattern.h"
#include "support/wait.h"

namespace vesk::metrics {
namespace {

using application::testing::kApplicationPath;
using application::testing::kSubmit;
using vesk::testing::Injection;

// The series of a scrape by their name and labels as written
// ("vesk_x{a=\"1\"}"); every line that is neither a comment nor a sample
// fails the test.
std::map<std::string, double> Parse(const std::string& text) {
  constexpr std::string_view kSample = R"re(([a-zA-Z_:][a-zA-Z0-9_:]*(\{[^}]*\})?) (\S+))re";
  // Each label name="value", commas between, quotes and backslashes escaped.
  constexpr std::string_view kLabels =
      R"re(\{[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\]|\\.)*"(?:,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\]|\\.)*")*\})re";
  std::map<std::string, double> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "the last line is not ended";
    const std::string line = text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (line.starts_with("# HELP ") || line.starts_with("# TYPE ")) continue;
    if (!test::FullMatch(line, kSample)) {
      ADD_FAILURE() << "not a sample: " << line;
      continue;
    }
    const std::string labels = test::FindAll(line, kSample, 2).front();
    EXPECT_TRUE(labels.empty() || test::FullMatch(labels, kLabels)) << "bad labels in: " << line;
    out[test::FindAll(line, kSample, 1).front()] = std::stod(test::FindAll(line, kSample, 3).front());
  }
  return out;
}

double Value(const std::map<std::string, double>& s, const std::string& series) {
  auto it = s.find(series);
  EXPECT_NE(it, s.end()) << "no series " << series;
  return it == s.end() ? -1 : it->second;
}

class MetricsTest : public application::testing::Pipeline {
 protected:
  void SetUp() override {
    Pipeline::SetUp();
    // The pipeline again, now observed.
    std::vector<std::shared_ptr<const application::Kind>> kinds = vetDocument::Kinds(vetdocuments_);
    for (auto& k : stockEntry::Kinds(stockentries_)) kinds.push_back(std::move(k));
    app_ = std::make_shared<application::applicationUsecase>(
        application::Parts{.applications = applications_,
                           .mybusinessentity_usecase = mybe_,
                           .db = &db(),
                           .kinds = std::move(kinds),
                           .pause = pause_,
                           .limits = {},
                           .observer = metrics_},
        []() -> const std::string& { return config::Settings().ApiKey; });
    remote::Observe(metrics_.get());
  }
  void TearDown() override { remote::Observe(nullptr); }

  std::map<std::string, double> Scrape() { return Parse(metrics_->Scrape()); }

  std::shared_ptr<Metrics> metrics_ = std::make_shared<Metrics>();
};

// A list of two pages completes, a submission the service refuses ends
// UNPROCESSABLE: the pipeline's counters, the queue by type and status and
// the remote calls by outcome, with their latency counts.
TEST_F(MetricsTest, PipelineAndRemoteCalls) {
  SetRunLevel([](models::RunLevelSettings& r) { r.RemoveCompletedApplications = false; });
  metrics_->Read({.applications = applications_});
  ASSERT_FALSE(QueueList(vetDocument::kGetVetDocumentList, Enterprise(0), 150));  // the sandbox holds 250
  RunPipeline();
  sandbox().Inject(Injection::Status(500, "<html>busy</html>").On(std::string(kApplicationPath), std::string(kSubmit)));
  ASSERT_FALSE(QueueList(stockEntry::kGetStockEntryList, Enterprise(1)));
  RunPipeline();

  const auto s = Scrape();
  const std::string docs = "{type=\"GetVetDocumentList\"}";
  const std::string stock = "{type=\"GetStockEntryList\"}";
  EXPECT_EQ(Value(s, "vesk_applications_created_total" + docs), 2);
  EXPECT_EQ(Value(s, "vesk_applications_submitted_total" + docs), 2);
  EXPECT_EQ(Value(s, "vesk_applications_completed_total" + docs), 2);
  const double polls = Value(s, "vesk_applications_polled_total" + docs);
  EXPECT_GE(polls, 2);
  EXPECT_EQ(Value(s, "vesk_applications_created_total" + stock), 1);
  EXPECT_EQ(Value(s, "vesk_applications_unprocessable_total" + stock), 1);
  EXPECT_FALSE(s.contains("vesk_applications_submitted_total" + stock));
  EXPECT_EQ(Value(s, R"(vesk_applications{status="COMPLETED",type="GetVetDocumentList"})"), 2);
  EXPECT_EQ(Value(s, R"(vesk_applications{status="UNPROCESSABLE",type="GetStockEntryList"})"), 1);

  // Labels come in the order of their names.
  auto calls = [](const std::string& op, const std::string& outcome) {
    return "vesk_remote_calls_total{operation=\"" + op + "\",outcome=\"" + outcome +
           "\",service=\"ApplicationManagementService\"}";
  };
  EXPECT_EQ(Value(s, calls("submitApplicationRequest", "200")), 2);
  EXPECT_EQ(Value(s, calls("submitApplicationRequest", "500")), 1);
  EXPECT_EQ(Value(s, calls("receiveApplicationResultRequest", "200")), polls);
  const std::string submit = R"(operation="submitApplicationRequest",service="ApplicationManagementService")";
  EXPECT_EQ(Value(s, "vesk_remote_call_duration_seconds_count{" + submit + "}"), 3);
  EXPECT_EQ(Value(s, "vesk_remote_call_duration_seconds_bucket{" + submit + ",le=\"+Inf\"}"), 3);

  // A queue emptied reads 0, not its last count.
  ASSERT_FALSE(app_->DeleteAll());
  EXPECT_EQ(Value(Scrape(), R"(vesk_applications{status="COMPLETED",type="GetVetDocumentList"})"), 0);
}

// A service the client cannot reach is a transport error.
TEST_F(MetricsTest, UnreachableServiceIsATransportError) {
  sandbox().Inject(Injection::Cut().On(std::string(kApplicationPath), std::string(kSubmit)));
  ASSERT_FALSE(QueueList(vetDocument::kGetVetDocumentList, Enterprise(0)));
  app_->OutgoingCycle();
  EXPECT_EQ(Value(Scrape(), R"(vesk_remote_calls_total{operation="submitApplicationRequest",outcome="transport_error",service="ApplicationManagementService"})"), 1);
}

// A catalog synchronised from the sandbox and the store files it went to.
TEST_F(MetricsTest, CatalogsAndStoreFiles) {
  auto units = std::make_shared<catalog::UnitUsecase>(catalog::UnitRepository::New(*catalog_db_).value());
  metrics_->Read({.files = {{"catalog.db", catalog_db_.get()}}, .catalogs = {units}});
  const auto before = Scrape();
  EXPECT_EQ(Value(before, R"(vesk_catalog_last_sync_duration_seconds{catalog="units"})"), 0);
  const double old_sync = Value(before, R"(vesk_catalog_sync_timestamp_seconds{catalog="units"})");

  ASSERT_FALSE(units->GetList());
  const auto s = Scrape();
  EXPECT_EQ(Value(s, R"(vesk_catalog_records{catalog="units"})"), 12);  // the sandbox's default
  EXPECT_GT(Value(s, R"(vesk_catalog_sync_timestamp_seconds{catalog="units"})"), old_sync);
  EXPECT_GT(Value(s, R"(vesk_catalog_last_sync_duration_seconds{catalog="units"})"), 0);
  EXPECT_EQ(Value(s, R"(vesk_remote_calls_total{operation="getUnitListRequest",outcome="200",service="DictionaryService"})"), 1);

  const double size = static_cast<double>(std::filesystem::file_size(catalog_db_->path()));
  EXPECT_EQ(Value(s, R"(vesk_store_file_bytes{file="catalog.db"})"), size);
  const double used = Value(s, R"(vesk_store_pages_in_use{file="catalog.db"})");
  const double free = Value(s, R"(vesk_store_free_pages{file="catalog.db"})");
  EXPECT_GT(used, 4);  // two meta pages, the freelist, the root and the catalogs
  EXPECT_LE((used + free) * catalog_db_->page_size(), size);
}

// Requests by their route's pattern, never their path; a request no route
// serves by "unrouted"; the load read at the scrape; "/metrics" itself.
TEST_F(MetricsTest, HttpRequestsByRoutePattern) {
  http::Server server;
  server.Handle("GET", "/unit/:guid", [](http::Request&, http::Response& res) { res.body = "u"; });
  NewMetricsHandler(server, metrics_);
  server.Observe(metrics_);
  metrics_->Read({.server_load = [&server] { return server.load(); }, .live_log_readers = [] { return 3; }});
  http::testing::Running running(server);
  for (const char* path : {"/unit/a", "/unit/b", "/unit/c", "/nothing"}) http::testing::Exchange(running.port(), "GET", path);
  // The server lets a connection go once its client has closed too, a moment
  // after the answer.
  ASSERT_TRUE(vesk::testing::WaitUntil([&] { return server.load().connections == 0; }, std::chrono::seconds(10)));

  http::testing::Client held(running.port());  // one connection open during the scrape
  held.Send(http::testing::RequestText("GET", "/metrics"));
  std::optional<http::testing::Reply> r = held.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Header("Content-Type"), kContentType);
  const auto s = Parse(r->body);
  EXPECT_EQ(Value(s, R"(vesk_http_requests_total{route="/unit/:guid",status="200"})"), 3);
  EXPECT_EQ(Value(s, R"(vesk_http_request_duration_seconds_count{route="/unit/:guid"})"), 3);
  EXPECT_EQ(Value(s, R"(vesk_http_requests_total{route="unrouted",status="404"})"), 1);
  for (const auto& [series, value] : s) EXPECT_EQ(series.find("/unit/a"), std::string::npos) << series;
  EXPECT_EQ(Value(s, "vesk_http_connections_open"), 1);
  EXPECT_EQ(Value(s, "vesk_http_body_budget_bytes_in_use"), 0);
  EXPECT_EQ(Value(s, "vesk_live_log_readers"), 3);
}

}  // namespace
}  // namespace vesk::metrics

namespace vesk::metrics {
namespace {

TEST(Exposition, EscapesLabelsAndHelpAndWritesEveryKindOfSample) {
  prometheus::ClientMetric counter;
  counter.label = {{"route", "/a\"b\\c\nd"}, {"status", "200"}};
  counter.counter.value = 3;
  prometheus::ClientMetric gauge;
  gauge.gauge.value = 0.25;
  prometheus::ClientMetric histogram;
  histogram.label = {{"route", "/x"}};
  histogram.histogram.sample_count = 2;
  histogram.histogram.sample_sum = 1.5;
  histogram.histogram.bucket = {{1, 0.001}, {2, std::numeric_limits<double>::infinity()}};
  std::vector<prometheus::MetricFamily> families = {
      {"c_total", "Help with \\ and\nbreak.", prometheus::MetricType::Counter, {counter}},
      {"g", "A gauge.", prometheus::MetricType::Gauge, {gauge}},
      {"h", "A histogram.", prometheus::MetricType::Histogram, {histogram}},
  };
  std::string text = "kept\n";
  AppendExposition(families, text);
  EXPECT_EQ(text,
            "kept\n"
            "# HELP c_total Help with \\\\ and\\nbreak.\n"
            "# TYPE c_total counter\n"
            "c_total{route=\"/a\\\"b\\\\c\\nd\",status=\"200\"} 3\n"
            "# HELP g A gauge.\n"
            "# TYPE g gauge\n"
            "g 0.25\n"
            "# HELP h A histogram.\n"
            "# TYPE h histogram\n"
            "h_bucket{route=\"/x\",le=\"0.001\"} 1\n"
            "h_bucket{route=\"/x\",le=\"+Inf\"} 2\n"
            "h_sum{route=\"/x\"} 1.5\n"
            "h_count{route=\"/x\"} 2\n");
  EXPECT_EQ(Parse(text.substr(5)).size(), 6u);
}

}  // namespace
}  // namespace vesk::metrics
