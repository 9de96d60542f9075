/*
 * Registers the GET "/metrics" route, whose handler answers each request with a fresh scrape and
 * the exposition content type.
 */
#include "metrics/metrics.h"

namespace vesk::metrics {

void NewMetricsHandler(http::Server& server, std::shared_ptr<Metrics> metrics) {
  // The lambda holds the shared pointer, so the Metrics object lives at least as long as this
  // route.
  server.Handle("GET", "/metrics", [metrics = std::move(metrics)](http::Request&, http::Response& res) {
    res.body = metrics->Scrape();
    res.Set("Content-Type", std::string(kContentType));
  });
}

}  // namespace vesk::metrics
