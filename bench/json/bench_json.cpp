// Throughput of the JSON writer and reader on a fully populated VetDocument,
// against Boost.JSON serialising and parsing the same document as a generic
// value. Prints MB/s (of the document's bytes) and our rate over Boost's.
#include <boost/json.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "json/json.h"
#include "models/records.h"
#include "tests/support/populate.h"

namespace {

namespace bj = boost::json;
using Clock = std::chrono::steady_clock;

// Keeps the optimiser from dropping a result.
template <class T>
void Use(const T& v) {
  asm volatile("" : : "g"(&v) : "memory");
}

// The rate of calls to f for one round, in MB/s of bytes per call.
template <class F>
double Round(std::size_t bytes, F& f) {
  constexpr auto kRound = std::chrono::milliseconds(50);
  long calls = 0;
  const auto start = Clock::now();
  auto now = start;
  do {
    for (int i = 0; i < 16; ++i) f();
    calls += 16;
    now = Clock::now();
  } while (now - start < kRound);
  return static_cast<double>(bytes) * calls / std::chrono::duration<double>(now - start).count() / 1e6;
}

// The best rates of ours and theirs over rounds taken in turn, so that load
// from other processes on the machine hits both alike.
template <class F, class G>
std::pair<double, double> Compare(std::size_t bytes, F&& ours, G&& theirs) {
  constexpr int kRounds = 40;
  double a = 0, b = 0;
  for (int r = 0; r < kRounds; ++r) {
    a = std::max(a, Round(bytes, ours));
    b = std::max(b, Round(bytes, theirs));
  }
  return {a, b};
}

void Report(const char* what, double ours, const char* baseline, double theirs) {
  std::printf("%-6s ours %8.1f MB/s   %-32s %8.1f MB/s   ratio %.2f\n", what, ours, baseline, theirs, ours / theirs);
}

}  // namespace

int main() {
  const auto doc = vesk::testing::Populated<vesk::models::VetDocument>();
  const std::string text = *vesk::json::Marshal(doc);
  const bj::value value = bj::parse(text);
  std::printf("document: fully populated VetDocument, %zu bytes\n", text.size());

  std::string out;
  std::string buf(text.size() * 2, '\0');
  bj::serializer sr;
  const auto [write, serialize] = Compare(
      text.size(),
      [&] {
        out.clear();
        (void)vesk::json::Marshal(doc, out);
        Use(out);
      },
      [&] {
        sr.reset(&value);
        Use(sr.read(buf.data(), buf.size()));
      });
  Report("write", write, "boost::json::serializer", serialize);

  const auto [read, parse] = Compare(
      text.size(),
      [&] {
        vesk::models::VetDocument d;
        (void)vesk::json::Unmarshal(text, d);
        Use(d);
      },
      [&] { Use(bj::parse(text)); });
  Report("read", read, "boost::json::parse", parse);
  return 0;
}
