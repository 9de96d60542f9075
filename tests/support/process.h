// Runs a binary of the project (the service, the sandbox, the store tool) as
// a child process in a directory of its own, with its standard output and
// standard error captured to files there.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace vesk::testing {

class Process {
 public:
  // Starts `binary args...` in `dir`; extra_env entries are "NAME=value".
  Process(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
          const std::vector<std::string>& extra_env = {});
  ~Process();  // kills the child if it still runs

  // Waits for the exit; the exit status, or nullopt on time-out or a death
  // by signal. Once the child has ended, answers at once.
  std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void Signal(int sig);
  pid_t pid() const { return pid_; }
  // Everything written to standard error (standard output) so far.
  std::string Stderr() const;
  std::string Stdout() const;
  // Waits until standard error (standard output) contains `text`.
  bool WaitForStderr(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  bool WaitForStdout(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<int> exit_status_;  // once reaped
  std::string stdout_path_;
  std::string stderr_path_;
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
