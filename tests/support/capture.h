// Captures what the process writes to standard error while alive.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace vesk::testing {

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
    std::rewind(file_);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) s.append(buf, n);
    return s;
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
