// The vet document and stock entry routes, served by a real HTTP server over
// the pipeline of tests/pipeline: store files of each test's own, the
// program's sandbox, the workers' cycles run by the test itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pipeline/fixture.h"
#include "sandbox/documents.h"
#include "stockEntry/delivery/http/stockEntry_handler.h"
#include "support/http_harness.h"
#include "vetDocument/delivery/http/vetDocument_handler.h"

namespace vesk::documents::testing {

using application::testing::Pipeline;
using vesk::testing::Injection;

// The login the routes send as initiator and inspector: markup and Cyrillic
// letters, so that its escaping shows.
inline constexpr std::string_view kUserLogin = "инспектор&<1>";

class Documents : public Pipeline {
 protected:
  void SetUp() override {
    Pipeline::SetUp();
    config::Settings().UserLogin = std::string(kUserLogin);
    vetdocs_ = std::make_shared<vetDocument::vetDocumentUsecase>(vetdocuments_, app_);
    stock_ = std::make_shared<stockEntry::stockEntryUsecase>(stockentries_, app_);
    server_ = std::make_unique<http::Server>();
    vetDocument::NewVetDocumentHandler(*server_, vetdocs_);
    stockEntry::NewStockEntryHandler(*server_, stock_);
    running_ = std::make_unique<http::testing::Running>(*server_);
  }
  void TearDown() override {
    running_.reset();
    server_.reset();
  }

  // One request; a body goes with the given content type.
  http::testing::Reply Call(const std::string& method, const std::string& target, const std::string& body = "",
                            const std::string& content_type = "application/json") {
    return http::testing::Exchange(running_->port(), method, target, body, "", content_type);
  }
  // "/myenterprise/<enterprise>/<rest>"
  static std::string At(const std::string& enterprise, std::string_view rest) {
    return "/myenterprise/" + enterprise + "/" + std::string(rest);
  }

  // Documents (or entries) of an own enterprise fetched through the route
  // and the pipeline, the sandbox holding `n` of them.
  void FetchDocuments(const std::string& enterprise, uint64_t n) {
    sandbox().SetTotals(n, 0, enterprise);
    ASSERT_EQ(Call("GET", At(enterprise, "vetdocuments/fetchAllIncomingFromVesk")).status, 200);
    RunPipeline();
    ASSERT_EQ(vetdocuments_->GetNumberOfVetDocuments(enterprise), static_cast<int32_t>(n));
  }
  void FetchStockEntries(const std::string& enterprise, uint64_t n) {
    sandbox().SetTotals(0, n, enterprise);
    ASSERT_EQ(Call("GET", At(enterprise, "stockentries/GetStockEntryListOperation")).status, 200);
    RunPipeline();
    ASSERT_EQ(stockentries_->GetNumberOfStockEntries(enterprise), static_cast<int32_t>(n));
  }

  std::vector<models::Application> OfType(std::string_view type) {
    std::vector<models::Application> out;
    for (models::Application& a : Applications()) {
      if (a.Type == type) out.push_back(std::move(a));
    }
    return out;
  }

  std::shared_ptr<vetDocument::vetDocumentUsecase> vetdocs_;
  std::shared_ptr<stockEntry::stockEntryUsecase> stock_;
  std::unique_ptr<http::Server> server_;
  std::unique_ptr<http::testing::Running> running_;
};

// The text between <tag> and </tag>, the first time the tag occurs.
using vesk::testing::Between;

// `text` with what stands between <tag> and </tag> (first occurrence) replaced.
inline std::string Masked(std::string text, const std::string& tag, std::string_view with) {
  const size_t start = text.find("<" + tag + ">");
  if (start == std::string::npos) return text;
  const size_t from = start + tag.size() + 2;
  return text.replace(from, text.find("</" + tag + ">", from) - from, with);
}

}  // namespace vesk::documents::testing
