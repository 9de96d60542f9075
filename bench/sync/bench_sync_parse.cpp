// The floor under a full synchronisation: the pages of a catalog fetched
// once from the service, then parsed again and again by pugixml alone and by
// the gateway's decoder, on the thread's CPU clock (best of three rounds).
//
//   bench-sync-parse URL PAGES PAGE_SIZE   (SSL_CERT_FILE names the service's CA)
//
// Prints one line per measure: records per second; and the wall-clock rate
// of fetching the pages, which no synchronisation can beat.

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/cpu.h"
#include "catalog/answers.h"
#include "catalog/members.h"
#include "catalog/usecase/envelopes.h"
#include "remote/client.h"
#include "xml/decode.h"

namespace {

using namespace vesk;

template <class F>
double Best(F&& each_page) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const double start = vesk::bench::ThreadCpuSeconds();
    each_page();
    best = std::min(best, vesk::bench::ThreadCpuSeconds() - start);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench-sync-parse URL PAGES PAGE_SIZE\n");
    return 2;
  }
  const std::string url = argv[1];
  const int pages = std::atoi(argv[2]);
  const int size = std::atoi(argv[3]);
  remote::Options options = remote::Options::FromSettings({});
  options.credentials = {"sandbox", "sandbox"};
  remote::Client client(options);
  const catalog::Envelopes envelopes(catalog::BusinessEntityCatalog::names);
  std::vector<std::string> bodies;
  size_t bytes = 0;
  const auto fetch_start = std::chrono::steady_clock::now();
  for (int p = 0; p < pages; ++p) {
    Result<remote::Answer> a = client.Post(url, envelopes.List(size, p * size));
    if (!a.ok() || a->status != 200) {
      std::fprintf(stderr, "page %d: %s\n", p, a.ok() ? a->status_line.c_str() : a.error().Text().c_str());
      return 1;
    }
    bytes += a->body.size();
    bodies.push_back(std::move(a->body));
  }
  const double fetch = std::chrono::duration<double>(std::chrono::steady_clock::now() - fetch_start).count();
  const double records = static_cast<double>(pages) * size;

  // Each measure twice, interleaved, so that neither pays alone for the
  // memory the first parse of a page makes the process map.
  double parse = 1e30, decode = 1e30;
  for (int pass = 0; pass < 2; ++pass) {
    parse = std::min(parse, Best([&] {
      for (const std::string& b : bodies) {
        pugi::xml_document doc;
        if (!doc.load_buffer(b.data(), b.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8)) {
          std::abort();
        }
      }
    }));
    decode = std::min(decode, Best([&] {
      for (const std::string& b : bodies) {
        catalog::ListAnswer<catalog::BusinessEntityCatalog> answer;
        if (xml::DecodeEnvelope(b, answer) || !answer.List.Items || answer.List.Items->size() != size_t(size)) {
          std::abort();
        }
      }
    }));
  }
  std::printf("pages %d of %d records, %.1f MB of XML\n", pages, size, static_cast<double>(bytes) / 1e6);
  std::printf("pugixml parse alone: %.0f records/s (%.0f MB/s)\n", records / parse, static_cast<double>(bytes) / 1e6 / parse);
  std::printf("gateway decoder:     %.0f records/s\n", records / decode);
  std::printf("fetch alone:         %.0f records/s (the service's answers over TLS, wall clock)\n", records / fetch);
  return 0;
}
