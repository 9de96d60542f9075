// Listing an enterprise's stored incoming documents. Fills a vesk.db with N
// documents of one own enterprise (the sandbox's, every field filled) and a
// catalog.db with business entities of as many bytes in all, then serves
// GET /myenterprise/:entguid/vetdocuments as the service does (each document
// decoded, its display dates filled, written out again) beside
// GET /businessEntities (the stored values sent as they lie, undecoded).
//
//   bench-documents fill DIR N      creates both files; prints the enterprise GUID
//   bench-documents serve DIR PORT  serves until interrupted
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/business_entities.h"
#include "catalog/members.h"
#include "httpserver/server.h"
#include "json/json.h"
#include "myBusinessEntity/repository/myBusinessEntity_repository.h"
#include "persistence/files.h"
#include "persistence/transactions.h"
#include "rest/respond.h"
#include "sandbox/dataset.h"
#include "sandbox/documents.h"
#include "sandbox/identity.h"
#include "vetDocument/delivery/http/vetDocument_handler.h"

namespace vesk {
namespace {

constexpr int kBatch = 1000;  // records a write transaction

int Failed(const Error& e) {
  std::fprintf(stderr, "%s\n", e.Text().c_str());
  return 1;
}

// The documents of enterprise 0 of the sandbox's dataset; their JSON bytes in all.
Result<size_t> FillDocuments(store::DB& db, int n, std::string& enterprise) {
  const sandbox::Dataset d = sandbox::InitialDataset(1);
  enterprise = sandbox::RecordGuid(d, sandbox::Catalog::kEnterprises, 0);
  auto own = myBusinessEntity::MyBusinessEntityRepository::New(db);
  if (!own.ok()) return own.error();
  models::MyBusinessEntity be;
  be.GUID = "bench-business-entity";
  be.Enterprises.emplace();
  (*be.Enterprises)[enterprise].GUID = enterprise;
  if (Error e = (*own)->VetDocumentsBucketsInit(be)) return e;
  vetDocument::VetDocumentRepository repo(db);
  size_t bytes = 0;
  for (int first = 0; first < n; first += kBatch) {
    Error e = persistence::Update(db, [&](store::Tx& tx) -> Error {
      for (int i = first; i < n && i < first + kBatch; ++i) {
        models::VetDocument v = sandbox::MakeVetDocument(d, 0, static_cast<uint64_t>(i));
        v.LocalStatus = "INCOMING";
        bytes += json::Marshal(v).value().size();
        if (Error put = repo.StoreWithTx(v, tx)) return put;
      }
      return Error();
    });
    if (e) return e;
  }
  return bytes;
}

// Business entities until their JSON bytes reach `bytes`.
Error FillCatalog(store::DB& db, size_t bytes) {
  auto repo = catalog::BusinessEntityRepository::New(db);
  if (!repo.ok()) return repo.error();
  size_t filled = 0;
  std::vector<models::BusinessEntity> batch;
  for (int i = 0; filled < bytes; ++i) {
    batch.push_back(bench::BenchEntity(i));
    filled += json::Marshal(batch.back()).value().size();
    if (batch.size() == kBatch || filled >= bytes) {
      if (Error e = (*repo)->StoreBatch(batch)) return e;
      batch.clear();
    }
  }
  return Error();
}

int Fill(const std::string& dir, int n) {
  auto files = persistence::OpenStoreFiles(dir);
  if (!files.ok()) return Failed(files.error());
  std::string enterprise;
  Result<size_t> bytes = FillDocuments(*(*files)->vesk, n, enterprise);
  if (!bytes.ok()) return Failed(bytes.error());
  if (Error e = FillCatalog(*(*files)->catalog, *bytes)) return Failed(e);
  (*files)->Close();
  std::printf("%s\n", enterprise.c_str());
  return 0;
}

int Serve(const std::string& dir, const std::string& port) {
  // As the service tunes its allocator (src/app/main.cpp).
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  auto files = persistence::OpenStoreFiles(dir);
  if (!files.ok()) return Failed(files.error());
  auto entities = catalog::BusinessEntityRepository::New(*(*files)->catalog);
  if (!entities.ok()) return Failed(entities.error());
  http::Server server;
  // Listing needs no application pipeline.
  vetDocument::NewVetDocumentHandler(
      server, std::make_shared<vetDocument::vetDocumentUsecase>(
                  std::make_shared<vetDocument::VetDocumentRepository>(*(*files)->vesk), nullptr));
  server.Handle("GET", "/businessEntities", [r = entities.value()](http::Request&, http::Response& res) {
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
  std::fprintf(stderr, "usage: bench-documents fill DIR N | serve DIR PORT\n");
  return 2;
}
