#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/wait.h"

extern char** environ;

namespace vesk::testing {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WaitForText(const std::string& path, const std::string& text, std::chrono::milliseconds limit) {
  return WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; }, limit);
}

}  // namespace

Process::Process(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                 const std::vector<std::string>& extra_env) {
  static int started = 0;
  const std::string n = std::to_string(++started);
  stdout_path_ = dir + "/stdout-" + n + ".txt";
  stderr_path_ = dir + "/stderr-" + n + ".txt";
  // extra_env replaces variables of the same name: a lookup takes the first.
  auto named = [](std::string_view entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const bool replaced = std::any_of(extra_env.begin(), extra_env.end(),
                                      [&](const std::string& x) { return named(x) == named(*e); });
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  pid_ = fork();
  if (pid_ != 0) return;
  // Child: only async-signal-safe calls from here on, plus exec.
  if (chdir(dir.c_str()) != 0) _exit(127);
  int err_fd = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int out_fd = open(stdout_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err_fd < 0 || out_fd < 0) _exit(127);
  dup2(err_fd, STDERR_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDIN_FILENO);
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  execve(binary.c_str(), argv.data(), envp.data());
  _exit(127);
}

Process::~Process() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Process::Wait(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!reaped_) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return exit_status_;
}

void Process::Signal(int sig) {
  if (!reaped_) kill(pid_, sig);  // a reaped child's number may belong to another process by now
}

std::string Process::Stderr() const { return ReadFile(stderr_path_); }

std::string Process::Stdout() const { return ReadFile(stdout_path_); }

bool Process::WaitForStderr(const std::string& text, std::chrono::milliseconds limit) const {
  return WaitForText(stderr_path_, text, limit);
}

bool Process::WaitForStdout(const std::string& text, std::chrono::milliseconds limit) const {
  return WaitForText(stdout_path_, text, limit);
}

Outcome RunToEnd(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                 const std::vector<std::string>& extra_env) {
  Process p(binary, args, dir, extra_env);
  Outcome o;
  o.status = p.Wait();
  o.err = p.Stderr();
  o.out = p.Stdout();
  return o;
}

}  // namespace vesk::testing
