// Standard error as a log file, for a process without a console (a Windows
// service): log lines and the diagnostics written straight to standard error
// go to the file, which is renamed aside once it holds a set size: NAME.log
// becomes NAME.1.log, an older NAME.1.log becomes NAME.2.log, and so on; the
// oldest beyond the number kept is removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/error.h"

namespace vesk::log {

struct Rotation {
  std::uintmax_t max_bytes;  // the size at which the file is renamed aside
  int kept;                  // old files kept, at least 1
};

// NAME.<n>.log for the file NAME.log.
std::filesystem::path RotatedName(const std::filesystem::path& file, int n);

// Removes the oldest file, shifts the others one place and renames `file` to
// NAME.1.log. A gap among the old files is skipped over.
vesk::Error Rotate(const std::filesystem::path& file, int kept);

// Points standard error, and with it every log line, at `file`, rotated as
// `rotation` says; lines take the key=value form. log::SetOutput ends it.
vesk::Error SetOutputFile(const std::filesystem::path& file, Rotation rotation);

class LogFile {
 public:
  // Points standard error at `file`, appended to.
  static Result<std::unique_ptr<LogFile>> Open(std::filesystem::path file, Rotation rotation);

  // After a line was written and flushed to standard error: rotates when the
  // file has reached its size. A rotation that fails leaves the file as it
  // is, with a line that says why, and is tried again once the file has
  // grown by the size once more.
  void Written();

 private:
  LogFile(std::filesystem::path file, Rotation rotation) : file_(std::move(file)), rotation_(rotation) {}

  const std::filesystem::path file_;
  const Rotation rotation_;
  std::uintmax_t rotate_at_ = rotation_.max_bytes;
};

}  // namespace vesk::log
