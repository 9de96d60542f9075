// Restart to listening: starts a command RUNS times, one after the other, and
// times each from just before it is spawned to the moment its standard error
// says that the HTTP server listens; then stops it with SIGTERM and waits for
// it to end before the next start.
//
//   bench-restart RUNS COMMAND [ARGS...]
//
// COMMAND is a path (it is not looked up in PATH), run in the current
// directory with the current environment.
// Prints the median, the 90th percentile, the fastest and the slowest start
// in milliseconds. A command that ends or stays silent before it listens is a
// failure: its last output goes to standard error and the status is 1.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The line the HTTP server writes once its socket listens.
constexpr char kListening[] = "http server started on ";
// How long a start or a stop may take before the run counts as failed.
constexpr std::chrono::seconds kLimit(30);

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "usage: bench-restart RUNS COMMAND-PATH [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::vector<std::string> args(argv + 3, argv + argc);
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    vesk::testing::Process c(argv[2], args, ".");
    const bool listening = c.WaitForStderr(kListening, kLimit);
    const Clock::time_point end = Clock::now();
    c.Signal(SIGTERM);
    c.Wait(kLimit);  // the destructor kills a child that outlives it
    if (!listening) {
      std::fprintf(stderr, "run %d did not reach listening; its output:\n%s\n", run + 1, c.Stderr().c_str());
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::printf("median %.1f ms, p90 %.1f ms, fastest %.1f ms, slowest %.1f ms (%d starts)\n", Percentile(ms, 0.5),
              Percentile(ms, 0.9), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
              runs);
}
