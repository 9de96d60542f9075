// Captures what the process writes to standard error while alive.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace vesk::testing {

// Everything in the file from its start.
inline std::string ReadAll(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) s.append(buf, n);
  return s;
}

class CapturedStderr {
 public:
  CapturedStderr() : file_(std::tmpfile()) {
    std::fflush(stderr);
    saved_ = dup(fileno(stderr));
    dup2(fileno(file_), fileno(stderr));
  }
  ~CapturedStderr() {
    Restore();
    std::fclose(file_);
  }
  // Everything written so far; standard error is back to normal afterwards.
  std::string Text() {
    Restore();
    return ReadAll(file_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, fileno(stderr));
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_ = -1;
};

}  // namespace vesk::testing
