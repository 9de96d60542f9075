// Decoding rate of a 1000-entry enterprise page into records, against a
// bare parse of the same bytes into a tree by pugixml, with the options that
// keep what the decoder reads (whitespace-only text, CDATA, decoded
// references, normalised line ends) and without building any record.
//
// Rates are taken on the thread's CPU clock, the best of interleaved rounds,
// so that other work on a shared machine does not count. The allocator keeps
// freed memory, so neither side pays for the kernel handing pages back anew.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/cpu.h"
#include "xml/decode.h"
#include "xml/document.h"
#include "xml/pages.h"

namespace {

struct Rate {
  double best = 0;  // MB/s

  template <class F>
  void Round(size_t bytes, int runs, F&& f) {
    const double start = vesk::bench::ThreadCpuSeconds();
    for (int i = 0; i < runs; ++i) f();
    best = std::max(best, static_cast<double>(bytes) * runs / (vesk::bench::ThreadCpuSeconds() - start) / 1e6);
  }
};

}  // namespace

int main() {
  using namespace vesk;
  const std::string body = xml::testing::EnterprisePage(1000, 250000, 1000);
  constexpr int kRounds = 15;
  constexpr int kRuns = 20;

  xml::testing::EnterpriseListAnswer check;
  if (Error err = xml::DecodeEnvelope(body, check); !err.ok() || check.List.Items->size() != 1000) {
    std::fprintf(stderr, "the page does not decode: %s\n", err.Text().c_str());
    return 1;
  }

  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  size_t seen = 0;  // keeps the work observable
  Rate parse, decode;
  for (int round = 0; round < kRounds; ++round) {
    parse.Round(body.size(), kRuns, [&] {
      pugi::xml_document doc;
      if (!doc.load_buffer(body.data(), body.size(), xml::kParseOptions, pugi::encoding_utf8)) std::abort();
      seen += doc.document_element() ? 1 : 0;
    });
    decode.Round(body.size(), kRuns, [&] {
      xml::testing::EnterpriseListAnswer page;
      if (Error err = xml::DecodeEnvelope(body, page)) std::abort();
      seen += page.List.Items->size();
    });
  }

  std::printf("page: 1000 enterprises, %.2f MB\n", static_cast<double>(body.size()) / 1e6);
  std::printf("bare parse (pugixml, same options): %8.1f MB/s\n", parse.best);
  std::printf("decode into records:                %8.1f MB/s\n", decode.best);
  std::printf("ratio decode/parse: %.2f (goal >= 0.50)\n", decode.best / parse.best);
  return seen == 0 ? 1 : 0;
}
