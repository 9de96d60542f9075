/*
 * Renames a growing standard-error log file aside and reopens it. Written compares the stream's
 * position with the next rotation point. Once that point is reached, it has ReopenErrorStream call
 * Rotate while the stream is locked. It then resets the point, or pushes it one size further after
 * a failure.
 */
#include "log/log_file.h"

#include <cstdio>

#include "base/path_text.h"
#include "log/terminal.h"

namespace vesk::log {
namespace fs = std::filesystem;

// For logs/vesk.log and 2 this gives logs/vesk.2.log.
fs::path RotatedName(const fs::path& file, int n) {
  fs::path name = file.stem();
  name += ".";
  name += std::to_string(n);
  name += file.extension();
  return file.parent_path() / name;
}

vesk::Error Rotate(const fs::path& file, int kept) {
  std::error_code ec;
  auto failed = [&](const std::string& what, const fs::path& p) {
    return vesk::Error::New("cannot " + what + " " + PathText(p) + ": " + ec.message());
  };
  if (fs::remove(RotatedName(file, kept), ec); ec) return failed("remove", RotatedName(file, kept));
  // Files are shifted from the highest number down, so no rename overwrites a file that has not
  // yet moved.
  for (int n = kept - 1; n >= 1; --n) {
    const fs::path from = RotatedName(file, n);
    if (!fs::exists(from, ec)) continue;
    if (fs::rename(from, RotatedName(file, n + 1), ec); ec) return failed("rename", from);
  }
  if (fs::rename(file, RotatedName(file, 1), ec); ec) return failed("rename", file);
  return vesk::Error();
}

Result<std::unique_ptr<LogFile>> LogFile::Open(fs::path file, Rotation rotation) {
  if (!detail::ReopenErrorStream(file, [] {})) return vesk::Error::New("cannot open the log file " + PathText(file));
  return std::unique_ptr<LogFile>(new LogFile(std::move(file), rotation));
}

void LogFile::Written() {
  // The position is the file's size: standard error appends.
  const long at = std::ftell(stderr);
  if (at >= 0 && static_cast<std::uintmax_t>(at) < rotate_at_) return;
  vesk::Error err;
  const bool reopened = detail::ReopenErrorStream(file_, [&] { err = Rotate(file_, rotation_.kept); });
  if (!reopened) return;  // standard error is gone; nothing is left to tell
  if (err) {
    // With max_bytes 1048576, a failure at 1048600 bytes sets the next attempt at 2097176.
    rotate_at_ = static_cast<std::uintmax_t>(at >= 0 ? at : 0) + rotation_.max_bytes;
    std::fprintf(stderr, "the log file was not rotated: %s\n", err.Text().c_str());
  } else {
    rotate_at_ = rotation_.max_bytes;
  }
  std::fflush(stderr);
}

}  // namespace vesk::log
