// The service's metrics in the Prometheus text format: one registry with
// every family, fed by the observers of the lower modules (the HTTP server,
// the remote client, the application pipeline) as things happen, and by
// their narrow reads (the store files, the catalogs, the queue, the server's
// load) at each scrape. Nothing below this module knows of Prometheus.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "application/repository/application_repository.h"
#include "application/usecase/observer.h"
#include "catalog/usecase/catalog_usecase.h"
#include "httpserver/server.h"
#include "remote/client.h"
#include "store/store.h"

namespace prometheus {
class Registry;
}  // namespace prometheus

namespace vesk::metrics {

// What a scrape reads at its moment; any part may be left empty.
struct Sources {
  std::vector<std::pair<std::string, store::DB*>> files{};  // by file name ("vesk.db")
  std::shared_ptr<application::ApplicationRepository> applications{};
  std::vector<std::shared_ptr<catalog::CatalogUsecase>> catalogs{};
  std::function<http::Load()> server_load{};
  std::function<std::size_t()> live_log_readers{};
};

class Metrics final : public http::Observer, public remote::CallObserver, public application::Observer {
 public:
  Metrics();
  ~Metrics() override;
  Metrics(const Metrics&) = delete;
  Metrics& operator=(const Metrics&) = delete;

  // Set before the first scrape.
  void Read(Sources sources);
  // The text exposition of every series, the read ones brought up to date.
  std::string Scrape();

  void Answered(std::string_view route, int status, std::chrono::steady_clock::duration took) override;
  void Called(std::string_view service, std::string_view operation, int status,
              std::chrono::steady_clock::duration took) override;
  void Happened(application::Event event, std::string_view type) override;

 private:
  struct Families;
  struct Routes;

  void ReadSources();

  std::shared_ptr<prometheus::Registry> registry_;
  std::unique_ptr<Families> f_;
  std::unique_ptr<Routes> routes_;  // the HTTP series by route, found without building labels
  std::mutex scrape_mu_;            // one scrape at a time; guards the fields below
  Sources sources_;
  std::size_t last_size_ = 0;  // of the last exposition
};

// The content type of the text exposition format.
inline constexpr std::string_view kContentType = "text/plain; version=0.0.4; charset=utf-8";

// GET "/metrics": the scrape.
void NewMetricsHandler(http::Server& server, std::shared_ptr<Metrics> metrics);

}  // namespace vesk::metrics
