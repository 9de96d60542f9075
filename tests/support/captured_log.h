// What the logger writes while it lives, at the given level.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "log/log.h"
#include "support/tempdir.h"

namespace vesk::testing {

// Read through a handle of its own, so reading never moves the writers'
// position.
class CapturedLog {
 public:
  explicit CapturedLog(log::Level level) : path_(dir_.File("log.txt")), saved_(log::GetLevel()) {
    file_ = std::fopen(path_.c_str(), "w");
    log::SetLevel(level);
    log::SetOutput(file_, false);
  }
  ~CapturedLog() {
    log::SetOutput(stderr, false);
    log::SetLevel(saved_);
    std::fclose(file_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // Every line written so far (the logger flushes each one).
  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  TempDir dir_;
  std::string path_;
  std::FILE* file_ = nullptr;
  log::Level saved_;
};

}  // namespace vesk::testing
