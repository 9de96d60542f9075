// bench-console [seconds per phase, default 5] [log lines per second, default 10000] [rounds, default 3]
//
// 1. The console's first load: every file a browser fetches to show the page
//    (the page, then what it names), its bytes, and the requests it took.
// 2. The live log beside a GET /enums load, in one process: a logger writes
//    info lines at the given rate throughout; phases without and with one
//    live log reader alternate (a round is one of each). Prints per phase the /enums
//    throughput and latency percentiles, and for the reader the lines it
//    received and those it was told it lost.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/livelog.h"
#include "bench/support/load.h"
#include "app/loghook.h"
#include "console/console_handler.h"
#include "enums/delivery/http/enums_handler.h"
#include "log/log.h"
#include "middleware/auth.h"
#include "middleware/cors.h"
#include "support/http_harness.h"
#include "support/ws_client.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;
using http::testing::Client;
using http::testing::Exchange;
using http::testing::Reply;
using http::testing::RequestText;

const std::string kKey = "bench-key";
constexpr int kLoadConnections = 4;

void FirstLoad(uint16_t port) {
  std::printf("console first load (requests and bytes per file):\n");
  std::vector<std::string> queue = {"/console/"};
  std::size_t total = 0, requests = 0;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const Reply r = Exchange(port, "GET", queue[i]);
    ++requests;
    if (r.status != 200) {
      std::printf("  %s: failed\n", queue[i].c_str());
      continue;
    }
    std::printf("  %-28s 1 request  %7zu bytes  %s\n", queue[i].c_str(), r.body.size(),
                r.Header("Content-Type").c_str());
    total += r.body.size();
    if (i == 0) {
      const std::regex ref(R"re((?:src|href)="([^"#:/]+)")re");
      for (std::sregex_iterator it(r.body.begin(), r.body.end(), ref), end; it != end; ++it) {
        std::string path = "/console/" + (*it)[1].str();
        // The description is linked, not loaded with the page.
        if (path != "/console/openapi.json" && std::ranges::find(queue, path) == queue.end()) queue.push_back(path);
      }
    }
  }
  std::printf("  total: %zu requests, %zu bytes (%.1f KiB; budget 200 KiB)\n", requests, total, total / 1024.0);
}

struct Phase {
  bool reader = false;
  std::vector<double> latencies_us;
  double seconds = 0;
  double cpu_seconds = 0;  // of the whole process, load clients included
  int connections = kLoadConnections;  // 0: the log alone
  std::size_t logged = 0, received = 0, dropped = 0;
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Logs `rate` info lines a second in steps of 1 ms until stopped.
void Logger(int rate, const std::atomic<bool>& stop, std::atomic<std::size_t>& logged) {
  const std::string pad(80, 'x');
  Clock::time_point next = Clock::now();
  double owed = 0;
  while (!stop) {
    owed += rate / 1000.0;
    for (; owed >= 1; owed -= 1) {
      log::Info("bench line ", logged.fetch_add(1), " ", pad);
    }
    next += std::chrono::milliseconds(1);
    std::this_thread::sleep_until(next);
  }
}

void RunPhase(uint16_t port, Phase& phase, double seconds, const std::atomic<std::size_t>& logged) {
  std::atomic<bool> stop{false};
  std::thread reader;
  std::atomic<std::size_t> received{0}, dropped{0};
  std::unique_ptr<http::testing::WsClient> ws;
  if (phase.reader) {
    ws = std::make_unique<http::testing::WsClient>(port, "/ws");
    ws->SendText(kKey);
    reader = std::thread([&] {
      while (!stop) {
        auto m = ws->Read(std::chrono::milliseconds(200));
        if (!m) continue;
        // One message holds the lines that were waiting, a line break apart.
        for (std::size_t start = 0; start <= m->text.size();) {
          std::size_t end = std::min(m->text.find('\n', start), m->text.size());
          std::string_view line(m->text.data() + start, end - start);
          if (line.starts_with("… ")) {
            dropped += std::stoul(std::string(line.substr(4)));
          } else {
            ++received;
          }
          start = end + 1;
        }
      }
    });
  }
  const std::size_t logged_before = logged;
  const double cpu_before = CpuSeconds();
  const Clock::time_point start = Clock::now();
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const std::string request = RequestText("GET", "/enums", "Authorization: " + kKey + "\r\n");
  phase.latencies_us = bench::KeepAliveLoad(port, request, phase.connections, end);
  if (phase.connections == 0) std::this_thread::sleep_until(end);
  phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  phase.cpu_seconds = CpuSeconds() - cpu_before;
  phase.logged = logged - logged_before;
  if (phase.reader) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last lines in flight
    stop = true;
    reader.join();
    phase.received = received;
    phase.dropped = dropped;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 5;
  const int rate = argc > 2 ? std::stoi(argv[2]) : 10000;
  const int rounds = argc > 3 ? std::stoi(argv[3]) : 3;
  std::FILE* devnull = std::fopen("/dev/null", "w");
  log::SetOutput(devnull, false);
  app::InitLogHook();
  auto broadcaster = app::LogBroadcaster::Start(app::WSLogChan(), {});

  http::Server server;
  server.Use(middleware::CORS());
  middleware::GoMiddleware auth{[]() -> const std::string& { return kKey; }, console::PublicPaths()};
  server.Use([auth](http::Handler next) { return auth.AUTH(std::move(next)); });
  enums::NewEnumsHandler(server, std::make_shared<enums::enumsUsecase>());
  console::NewConsoleHandler(server);
  // The bench's reader sends the key at once; the limit never comes into play.
  server.HandleWebSocket("/ws", app::LiveLogRoute(
                                    broadcaster, []() -> const std::string& { return kKey; }, std::chrono::seconds(10)));
  http::testing::Running running(server);

  FirstLoad(running.port());

  std::atomic<bool> stop{false};
  std::atomic<std::size_t> logged{0};
  std::thread logger(Logger, rate, std::cref(stop), std::ref(logged));
  // The log alone first, without and with the reader: what the reader
  // itself costs, apart from any load.
  Phase quiet[2];
  for (int reader = 0; reader < 2; ++reader) {
    quiet[reader].reader = reader == 1;
    quiet[reader].connections = 0;
    RunPhase(running.port(), quiet[reader], seconds, logged);
  }
  std::vector<Phase> phases(2 * rounds);
  for (std::size_t i = 0; i < phases.size(); ++i) phases[i].reader = i % 2 == 1;
  for (Phase& p : phases) RunPhase(running.port(), p, seconds, logged);
  stop = true;
  logger.join();

  std::printf("\nthe log alone, %d info lines/s: CPU %.1f%% of a core without a reader, %.1f%% with one "
              "(%zu lines received, %zu dropped)\n",
              rate, 100 * quiet[0].cpu_seconds / quiet[0].seconds, 100 * quiet[1].cpu_seconds / quiet[1].seconds,
              quiet[1].received, quiet[1].dropped);
  std::printf("\nGET /enums over %d keep-alive connections, %.0f s per phase, %d info lines/s logged throughout:\n",
              kLoadConnections, seconds, rate);
  double rps[2] = {0, 0}, p50[2] = {0, 0}, p99[2] = {0, 0}, cpu_per_request[2] = {0, 0};
  for (Phase& p : phases) {
    const double r = p.latencies_us.size() / p.seconds;
    const double a = bench::Percentile(p.latencies_us, 0.50), b = bench::Percentile(p.latencies_us, 0.99);
    const double cpu = 1e6 * p.cpu_seconds / p.latencies_us.size();
    std::printf("  %-14s %8.0f req/s  p50 %6.1f us  p99 %6.1f us  CPU %5.1f us/req  lines logged %6zu/s",
                p.reader ? "with reader" : "without reader", r, a, b, cpu, static_cast<std::size_t>(p.logged / p.seconds));
    if (p.reader) std::printf("  reader: %zu received, %zu dropped", p.received, p.dropped);
    std::printf("\n");
    rps[p.reader] += r / rounds;
    cpu_per_request[p.reader] += cpu / rounds;
    p50[p.reader] += a / rounds;
    p99[p.reader] += b / rounds;
  }
  std::printf("  mean: throughput with reader %.1f%% of without; p50 %+.1f%%, p99 %+.1f%%; CPU per request %+.1f%% "
              "(goal: 10%% at most)\n",
              100 * rps[1] / rps[0], 100 * (p50[1] / p50[0] - 1), 100 * (p99[1] / p99[0] - 1),
              100 * (cpu_per_request[1] / cpu_per_request[0] - 1));
  running.StopAndJoin();
  return 0;
}
