// Runs the service binary as a child process in a directory of its own, with
// its standard error captured to a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace vesk::e2e {

using testing::TempDir;

class Process {
 public:
  // Starts `binary args...` in `dir`; extra_env entries are "NAME=value".
  Process(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
          const std::vector<std::string>& extra_env = {});
  ~Process();  // kills the child if it still runs

  // Waits for the exit; the exit status, or nullopt on time-out or a death
  // by signal.
  std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void Signal(int sig);
  // Everything written to standard error so far.
  std::string Stderr() const;
  // Waits until standard error contains `text`.
  bool WaitForStderr(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string stderr_path_;
};

// Runs to the end and returns the exit status with standard error.
struct Outcome {
  std::optional<int> status;
  std::string err;
};
Outcome RunToEnd(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                 const std::vector<std::string>& extra_env = {});

}  // namespace vesk::e2e
