/*
 * Starts a child with fork and execve, its standard input on /dev/null and its standard output and
 * error on pipes. A reader thread appends both streams to `out_` and `err_` under `mu_` and
 * notifies `changed_` on each chunk and at each stream's end. Wait polls a pidfd for the exit,
 * reaps the child, then waits on `changed_` until both pipes have ended, so the text is complete
 * when it answers. The text waits search the collected text under the same lock. The destructor
 * kills a child not yet reaped, wakes the reader through the `stop_` pipe, joins it, and only then
 * closes the descriptors.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

extern char** environ;

namespace vesk::testing {
namespace {

// Milliseconds left until `deadline`, for poll: never negative.
int Left(std::chrono::steady_clock::time_point deadline) {
  // A deadline already past gives 0, so poll returns at once instead of blocking as it would with
  // a negative timeout.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

Process::Process(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                 const std::vector<std::string>& extra_env) {
  // extra_env replaces variables of the same name: a lookup takes the first.
  auto named = [](std::string_view entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const bool replaced = std::any_of(extra_env.begin(), extra_env.end(),
                                      [&](const std::string& x) { return named(x) == named(*e); });
    if (!replaced) env.emplace_back(*e);
  }
  // The extra entries go after the inherited ones that were kept.
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  // Close-on-exec everywhere, so that no other child started meanwhile holds
  // a write end and keeps a stream from ending.
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe for " + binary);
  }
  // argv and envp are built before fork so the child allocates nothing; they point into `binary`,
  // `args` and `env`, which outlive the execve.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Child: only async-signal-safe calls from here on, plus exec.
    if (chdir(dir.c_str()) != 0) _exit(127);
    // dup2 clears close-on-exec on the copies, so the child keeps exactly descriptors 0, 1 and 2
    // through exec while the original pipe ends close.
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
        dup2(err[1], STDERR_FILENO) < 0) {
      _exit(127);
    }
    execve(binary.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; the parent then sees exit status 127, the same as a failed
    // chdir or dup2.
    _exit(127);
  }
  // The parent must drop its write ends, or the read ends would never report end of file after the
  // child exits.
  close(out[1]);
  close(err[1]);
  out_.fd = out[0];
  err_.fd = err[0];
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork for " + binary);
  // pidfd_open has no libc wrapper here, so it is called through syscall; the descriptor becomes
  // readable when the child ends.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) throw std::system_error(errno, std::generic_category(), "pidfd_open for " + binary);
  // The thread starts last, once every descriptor it polls is in place.
  reader_ = std::thread([this] { Read(); });
}

Process::~Process() {
  if (pid_ > 0 && !reaped_) {
    // SIGKILL and then a blocking waitpid, so that no unreaped child is left behind.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) {
    const char stop = 0;
    (void)!write(stop_[1], &stop, 1);
    reader_.join();
  }
  // The descriptors are closed only after the join, so the reader never uses a closed descriptor.
  for (int fd : {out_.fd, err_.fd, stop_[0], stop_[1], pidfd_}) {
    if (fd >= 0) close(fd);
  }
}

void Process::Read() {
  char buf[65536];
  for (;;) {
    // Rebuilt each round: poll ignores an entry whose fd is -1, so an ended stream drops out.
    pollfd fds[3] = {{stop_[0], POLLIN, 0}, {out_.fd, POLLIN, 0}, {err_.fd, POLLIN, 0}};
    if (out_.fd < 0 && err_.fd < 0) return;
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    for (Stream* s : {&out_, &err_}) {
      const pollfd& p = fds[s == &out_ ? 1 : 2];
      if (s->fd < 0 || p.revents == 0) continue;
      // The buffer is read outside the lock, so callers of Stdout or Wait are not held up by a
      // blocking read.
      const ssize_t n = read(s->fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard<std::mutex> lock(mu_);
      if (n > 0) {
        s->text.append(buf, static_cast<size_t>(n));
      } else {
        close(s->fd);
        s->fd = -1;
      }
      changed_.notify_all();
    }
  }
}

std::optional<int> Process::Wait(std::chrono::milliseconds limit) {
  // One deadline covers both the exit and the drain, so the whole call is bounded by `limit`.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (!reaped_) {
    pollfd p{pidfd_, POLLIN, 0};
    int ready;
    do {
      ready = poll(&p, 1, Left(deadline));
    } while (ready < 0 && errno == EINTR);
    // A time-out leaves the child unreaped, so a later Wait can try again.
    if (ready <= 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    reaped_ = true;
    // A death by signal leaves `exit_status_` empty, so this and every later Wait answer nullopt.
    if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
  }
  // The pipes end once the child is gone; drain them before answering.
  std::unique_lock<std::mutex> lock(mu_);
  // If the drain times out, the exit status is still returned.
  changed_.wait_until(lock, deadline, [&] { return out_.fd < 0 && err_.fd < 0; });
  return exit_status_;
}

void Process::Signal(int sig) {
  if (!reaped_) kill(pid_, sig);  // a reaped child's number may belong to another process by now
}

std::string Process::Stderr() const {
  std::lock_guard<std::mutex> lock(mu_);
  return err_.text;
}

std::string Process::Stdout() const {
  std::lock_guard<std::mutex> lock(mu_);
  return out_.text;
}

std::optional<size_t> Process::WaitFor(const Stream& s, const std::string& text, size_t from,
                                      std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mu_);
  size_t at = std::string::npos;
  // The predicate runs once before any wait and again after each notification.
  changed_.wait_for(lock, limit, [&] {
    at = s.text.find(text, from);
    if (at != std::string::npos) return true;
    // Only what arrives next can complete a match: search from there.
    from = std::max(from, s.text.size() >= text.size() ? s.text.size() - text.size() + 1 : 0);
    // The text is appended before the fd is set to -1, both under `mu_`, so the find above has
    // already searched everything the stream will ever hold.
    return s.fd < 0;
  });
  if (at == std::string::npos) return std::nullopt;
  // Returns the offset just past the match, so the next search can start there. Example: "ab"
  // found at 4 gives 6.
  return at + text.size();
}

bool Process::WaitForStderr(const std::string& text, std::chrono::milliseconds limit) const {
  return WaitFor(err_, text, 0, limit).has_value();
}

bool Process::WaitForStdout(const std::string& text, std::chrono::milliseconds limit) const {
  return WaitFor(out_, text, 0, limit).has_value();
}

size_t Process::StderrMark() const {
  std::lock_guard<std::mutex> lock(mu_);
  return err_.text.size();
}

bool Process::WaitForStderrAfter(const std::string& text, size_t& mark, std::chrono::milliseconds limit) const {
  const std::optional<size_t> end = WaitFor(err_, text, mark, limit);
  // On failure `mark` stays where it was.
  if (end) mark = *end;
  return end.has_value();
}

Outcome RunToEnd(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                 const std::vector<std::string>& extra_env) {
  Process p(binary, args, dir, extra_env);
  Outcome o;
  // Wait uses its default limit; the text is taken after it, so it is complete when the child
  // exited in time.
  o.status = p.Wait();
  o.err = p.Stderr();
  o.out = p.Stdout();
  return o;
}

}  // namespace vesk::testing
