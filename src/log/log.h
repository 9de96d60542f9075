// The one levelled logger of the process. Lines go to standard error: on a
// terminal as "INFO[0005] message" with the level coloured, otherwise as
// key=value pairs (time, level, msg). In both forms the message has its
// control characters escaped (log/escape.h), so one entry is one line
// whatever text it carries. Hooks see every entry of their levels.
//
// Several values in one call are joined like this: no separator, except one
// blank between two adjacent values that are not text (numbers, flags,
// errors, times).
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error.h"

namespace vesk::log {

enum class Level : int { kPanic = 0, kFatal = 1, kError = 2, kWarning = 3, kInfo = 4, kDebug = 5, kTrace = 6 };

struct Entry {
  Level level;
  std::chrono::system_clock::time_point time;
  std::string message;
};

class Hook {
 public:
  virtual ~Hook() = default;
  virtual std::vector<Level> Levels() const = 0;
  virtual vesk::Error Fire(const Entry& entry) = 0;
};

void SetLevel(Level level);
Level GetLevel();
bool Enabled(Level level);
void AddHook(std::shared_ptr<Hook> hook);
// The text line of an entry as the logger writes it (without the line break).
std::string Format(const Entry& entry);
// Where lines go, whether they take the terminal form, and whether each line
// starts with its syslog priority ("<3>" for an error) for systemd's
// journal; standard error and its checks unless a test redirects them. Ends
// the rotation of a log file (log/log_file.h) without moving standard error.
void SetOutput(std::FILE* out, bool terminal, bool journal = false);
// Writes one entry (for levels that are enabled) and runs the hooks.
void Write(Level level, std::string message);
// Writes a fatal entry, then ends the process with status 1.
[[noreturn]] void WriteFatal(std::string message);

// ---- joining values into one message ----
namespace detail {

inline void Append(std::string& out, bool& prev_text, bool first, std::string_view s, bool text) {
  if (!first && !text && !prev_text) out += ' ';
  out += s;
  prev_text = text;
}

template <class T>
std::pair<std::string, bool> Render(const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return {std::string(std::string_view(v)), true};
  } else if constexpr (std::is_same_v<T, bool>) {
    return {v ? "true" : "false", false};
  } else if constexpr (std::is_same_v<T, char>) {
    return {std::string(1, v), true};
  } else if constexpr (std::is_arithmetic_v<T>) {
    return {std::to_string(v), false};
  } else if constexpr (std::is_same_v<T, vesk::Error>) {
    return {v.ok() ? std::string("<nil>") : v.Text(), false};
  } else {
    return {v.String(), false};  // values with a text form of their own, like times
  }
}

}  // namespace detail

template <class... A>
std::string Sprint(const A&... args) {
  std::string out;
  bool prev_text = true;
  bool first = true;
  [[maybe_unused]] auto one = [&](const auto& v) {
    auto [s, text] = detail::Render(v);
    detail::Append(out, prev_text, first, s, text);
    first = false;
  };
  (one(args), ...);
  return out;
}

template <class... A>
void Trace(const A&... a) {
  if (Enabled(Level::kTrace)) Write(Level::kTrace, Sprint(a...));
}
template <class... A>
void Debug(const A&... a) {
  if (Enabled(Level::kDebug)) Write(Level::kDebug, Sprint(a...));
}
template <class... A>
void Info(const A&... a) {
  if (Enabled(Level::kInfo)) Write(Level::kInfo, Sprint(a...));
}
template <class... A>
void Warn(const A&... a) {
  if (Enabled(Level::kWarning)) Write(Level::kWarning, Sprint(a...));
}
template <class... A>
void Error(const A&... a) {
  if (Enabled(Level::kError)) Write(Level::kError, Sprint(a...));
}
template <class... A>
[[noreturn]] void Fatal(const A&... a) {
  WriteFatal(Sprint(a...));
}

}  // namespace vesk::log
