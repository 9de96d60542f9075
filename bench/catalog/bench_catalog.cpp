// Serving a large catalog: fills a catalog file with business entities of
// about 1 KB each, then serves GET /businessEntities from it the way the
// service does (the stored values streamed as one JSON array, undecoded).
//
//   bench-catalog fill DIR N     creates DIR/catalog.db with N entries
//   bench-catalog serve DIR PORT serves until interrupted
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/business_entities.h"
#include "catalog/members.h"
#include "httpserver/server.h"
#include "middleware/auth.h"
#include "middleware/cors.h"
#include "rest/respond.h"
#include "persistence/files.h"

namespace vesk {
namespace {

int Fill(const std::string& dir, int n) {
  auto files = persistence::OpenStoreFiles(dir);
  if (!files.ok()) return std::fprintf(stderr, "%s\n", files.error().Text().c_str()), 1;
  auto repo = catalog::BusinessEntityRepository::New(*(*files)->catalog);
  if (!repo.ok()) return std::fprintf(stderr, "%s\n", repo.error().Text().c_str()), 1;
  std::vector<models::BusinessEntity> batch;
  for (int i = 0; i < n; ++i) {
    batch.push_back(bench::BenchEntity(i));
    if (batch.size() == 1000 || i + 1 == n) {
      if (Error e = (*repo)->StoreBatch(batch)) return std::fprintf(stderr, "%s\n", e.Text().c_str()), 1;
      batch.clear();
    }
  }
  (*files)->Close();
  return 0;
}

int Serve(const std::string& dir, const std::string& port) {
  auto files = persistence::OpenStoreFiles(dir);
  if (!files.ok()) return std::fprintf(stderr, "%s\n", files.error().Text().c_str()), 1;
  auto repo = catalog::BusinessEntityRepository::New(*(*files)->catalog);
  if (!repo.ok()) return 1;
  http::Server server;
  server.Use(middleware::CORS());
  static const std::string key = "benchkey";
  middleware::GoMiddleware auth{[]() -> const std::string& { return key; }};
  server.Use([auth](http::Handler next) { return auth.AUTH(std::move(next)); });
  auto r = repo.value();
  server.Handle("GET", "/businessEntities", [r](http::Request&, http::Response& res) {
    persistence::Blob blob = r->FetchAllBlob().value();
    rest::JSONBlob(res, 200, std::move(blob.parts), std::move(blob.keep));
  });
  std::string failure = server.ListenAndServe(port);
  std::fprintf(stderr, "%s\n", failure.c_str());
  return 1;
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "fill") return vesk::Fill(argv[2], std::atoi(argv[3]));
  if (argc == 4 && std::string(argv[1]) == "serve") return vesk::Serve(argv[2], argv[3]);
  std::fprintf(stderr, "usage: bench-catalog fill DIR N | serve DIR PORT\n");
  return 2;
}
