// What the sandbox spends on one page of 1000 business entities from a
// catalog of 100,000 (making the records, writing the answer) against what
// the gateway spends decoding that answer: a full synchronisation through
// the sandbox should measure the gateway, not the sandbox.
//
// Times are taken on the thread's CPU clock, the best of interleaved rounds,
// so that other work on a shared machine does not count. The allocator keeps
// freed memory, as in the sandbox itself.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/cpu.h"
#include "sandbox/answers.h"
#include "sandbox/catalog_xml.h"
#include "sandbox/envelopes.h"
#include "sandbox/generate.h"
#include "sandbox/pages.h"
#include "sandbox/protocol.h"
#include "sandbox/server.h"
#include "xml/decode.h"

namespace {

using namespace vesk;
using namespace vesk::sandbox;

struct Best {
  double ms = 1e9;  // per page

  template <class F>
  void Round(int runs, F&& f) {
    const double start = vesk::bench::ThreadCpuSeconds();
    for (int i = 0; i < runs; ++i) f();
    ms = std::min(ms, (vesk::bench::ThreadCpuSeconds() - start) * 1e3 / runs);
  }
};

constexpr uint64_t kCatalog = 100'000;
constexpr uint64_t kPage = 1000;
constexpr uint64_t kSampleOffset = 50'000;  // the page written and decoded

std::vector<models::BusinessEntity> MakePage(const Dataset& d, uint64_t offset) {
  std::vector<models::BusinessEntity> page;
  page.reserve(kPage);
  for (uint64_t i = offset; i < offset + kPage; ++i) page.push_back(CurrentRecord<models::BusinessEntity>(d, i));
  return page;
}

// The sample page, as the full list answers it.
std::string Answer(const std::vector<models::BusinessEntity>& page) {
  const wire::CatalogWire& names = wire::WireOf(Catalog::kBusinessEntities);
  const std::string response = wire::ResponseOf(names.list_request);
  std::string out = RegistryAnswerStart(response);
  XmlOut w(out, TimeForm::kService);
  const std::string record = "dt:" + std::string(names.record);
  WritePage(w, "dt:" + std::string(names.list), PlanPage(kCatalog, kSampleOffset, kPage, Shaping{}),
            [&](uint64_t n) { WriteRecord(w, record, page[n - kSampleOffset]); });
  AppendRegistryAnswerEnd(response, out);
  return out;
}

}  // namespace

int main() {
  KeepFreedMemory();
  Dataset d = InitialDataset(1);
  d.of(Catalog::kBusinessEntities).size = kCatalog;
  const std::vector<models::BusinessEntity> sample = MakePage(d, kSampleOffset);
  const std::string body = Answer(sample);
  constexpr int kRounds = 10;
  constexpr int kRuns = 5;

  size_t seen = 0;  // keeps the work observable
  Best make, write, decode;
  for (int round = 0; round < kRounds; ++round) {
    make.Round(kRuns, [&] { seen += MakePage(d, kPage * static_cast<uint64_t>(round)).size(); });
    write.Round(kRuns, [&] { seen += Answer(sample).size(); });
    decode.Round(kRuns, [&] {
      testing::ListAnswer<models::BusinessEntity> a;
      if (Error err = xml::DecodeEnvelope(body, a)) std::abort();
      seen += a.List.Items->size();
    });
  }
  std::printf("page: %llu business entities, %.2f MB\n", static_cast<unsigned long long>(kPage),
              static_cast<double>(body.size()) / 1e6);
  std::printf("sandbox: make the records  %7.2f ms\n", make.ms);
  std::printf("sandbox: write the answer  %7.2f ms\n", write.ms);
  std::printf("gateway: decode the answer %7.2f ms\n", decode.ms);
  std::printf("ratio sandbox/decode: %.2f (the sandbox makes the next page while a client decodes this one)\n",
              (make.ms + write.ms) / decode.ms);
  return seen == 0 ? 1 : 0;
}
