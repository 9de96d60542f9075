// Restart to listening: starts a command RUNS times, one after the other, and
// times each from just before it is spawned to the moment its standard error
// says that the HTTP server listens; then stops it with SIGTERM and waits for
// it to end before the next start.
//
//   bench-restart RUNS COMMAND [ARGS...]
//
// Prints the median, the 90th percentile, the fastest and the slowest start
// in milliseconds. A command that ends or stays silent before it listens is a
// failure: its last output goes to standard error and the status is 1.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The line the HTTP server writes once its socket listens.
constexpr std::string_view kListening = "http server started on ";
// How long a start or a stop may take before the run counts as failed.
constexpr int kLimitMs = 30'000;
// The output kept for a failure's report.
constexpr size_t kKeptBytes = 64 * 1024;

struct Child {
  pid_t pid = -1;
  int err = -1;  // read end of its standard error
  std::string output;
};

bool Spawn(char** argv, Child& c) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  int rc = posix_spawnp(&c.pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  c.err = fds[0];
  return rc == 0;
}

// Reads the child's standard error until `done` holds for what was read, the
// pipe ends, or the time limit passes; false unless `done` held.
template <class Done>
bool ReadUntil(Child& c, Done done) {
  const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(kLimitMs);
  char buf[4096];
  for (;;) {
    if (done(c.output)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{c.err, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = read(c.err, buf, sizeof buf);
    if (n <= 0) return done(c.output);
    c.output.append(buf, static_cast<size_t>(n));
    if (c.output.size() > 2 * kKeptBytes) c.output.erase(0, c.output.size() - kKeptBytes);
  }
}

// Stops the child and waits for it; SIGKILL when it outlives the limit.
void Stop(Child& c) {
  kill(c.pid, SIGTERM);
  if (!ReadUntil(c, [](const std::string&) { return false; })) kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  close(c.err);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "usage: bench-restart RUNS COMMAND [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    Child c;
    const Clock::time_point start = Clock::now();
    if (!Spawn(argv + 2, c)) {
      std::perror(argv[2]);
      return 1;
    }
    const bool listening =
        ReadUntil(c, [](const std::string& out) { return out.find(kListening) != std::string::npos; });
    const Clock::time_point end = Clock::now();
    Stop(c);
    if (!listening) {
      std::fprintf(stderr, "run %d did not reach listening; its output:\n%s\n", run + 1, c.output.c_str());
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::printf("median %.1f ms, p90 %.1f ms, fastest %.1f ms, slowest %.1f ms (%d starts)\n", Percentile(ms, 0.5),
              Percentile(ms, 0.9), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
              runs);
}
