// Runs a binary of the project (the service, the sandbox, the store tool) as
// a child process in a directory of its own, with its standard output and
// standard error read through pipes, so that a test waits on what the child
// writes rather than re-reading files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk::testing {

class Process {
 public:
  // Starts `binary args...` in `dir`; extra_env entries are "NAME=value".
  Process(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
          const std::vector<std::string>& extra_env = {});
  ~Process();  // kills the child if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Waits for the exit; the exit status, or nullopt on time-out or a death
  // by signal. Once the child has ended, answers at once. After an exit the
  // child's output is complete.
  std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void Signal(int sig);
  pid_t pid() const { return pid_; }
  // Everything written to standard error (standard output) so far.
  std::string Stderr() const;
  std::string Stdout() const;
  // Waits until standard error (standard output) contains `text`; false
  // when the time is up or the stream ended without it.
  bool WaitForStderr(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  bool WaitForStdout(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // A place in standard error: what is written later lies after it.
  size_t StderrMark() const;
  // Waits until `text` appears in standard error after `mark`, and moves
  // `mark` past it: lines awaited one after the other, each after the last.
  bool WaitForStderrAfter(const std::string& text, size_t& mark,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  // One output stream of the child as read so far.
  struct Stream {
    int fd = -1;  // the read end; -1 once it reached its end
    std::string text;
  };
  void Read();  // the reader thread: drains both pipes until both end or stop_ is written
  // Waits until `text` appears in `s` at or after `from`; where it ends, or
  // nullopt when the time is up or the stream ended without it.
  std::optional<size_t> WaitFor(const Stream& s, const std::string& text, size_t from,
                                std::chrono::milliseconds limit) const;

  pid_t pid_ = -1;
  int pidfd_ = -1;  // readable once the child has ended
  bool reaped_ = false;
  std::optional<int> exit_status_;  // once reaped
  int stop_[2] = {-1, -1};          // a byte written here ends the reader
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;  // output arrived or a stream ended
  Stream out_, err_;                         // guarded by mu_
  std::thread reader_;
};

// Runs to the end and returns the exit status with standard error and output.
struct Outcome {
  std::optional<int> status;
  std::string err;
  std::string out;
};
Outcome RunToEnd(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                 const std::vector<std::string>& extra_env = {});

}  // namespace vesk::testing
