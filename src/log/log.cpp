/*
 * Keeps the process's one logger state behind a function-local static and turns each entry into
 * one line. Write checks the level; Emit then formats the line under the mutex, in the terminal or
 * the key=value form and optionally prefixed with a syslog priority. It writes and flushes the
 * line, lets a log file rotate, copies the hooks, and fires those registered for the entry's level
 * once the lock is released. SetOutput and SetOutputFile swap the destination under the same
 * mutex, so a line is never split between two outputs.
 */
#include "log/log.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include "base/local_time.h"
#include "log/escape.h"
#include "log/log_file.h"
#include "log/terminal.h"

namespace vesk::log {
namespace {

struct State {
  // Stored as the enum's int and read without the mutex, so Enabled costs one atomic load.
  std::atomic<int> level{static_cast<int>(Level::kInfo)};
  std::mutex mu;  // guards output, terminal and hooks; held only while a line is written
  std::FILE* out = stderr;
  bool terminal = detail::ErrorStreamShowsColours();
  bool journal = detail::ErrorStreamIsJournal();
  std::vector<std::shared_ptr<Hook>> hooks;
  std::unique_ptr<LogFile> file;  // standard error's file, when it has one
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

State& S() {
  static State s;
  return s;
}

std::string_view LevelName(Level l) {
  switch (l) {
    case Level::kPanic: return "panic";
    case Level::kFatal: return "fatal";
    case Level::kError: return "error";
    case Level::kWarning: return "warning";
    case Level::kInfo: return "info";
    case Level::kDebug: return "debug";
    case Level::kTrace: return "trace";
  }
  return "unknown";
}

// The journal's priorities are syslog's, one digit each.
int SyslogPriority(Level l) {
  switch (l) {
    case Level::kPanic:
    case Level::kFatal: return 2;  // critical
    case Level::kError: return 3;
    case Level::kWarning: return 4;
    case Level::kInfo: return 6;
    default: return 7;  // debug
  }
}

int LevelColour(Level l) {
  switch (l) {
    case Level::kPanic:
    case Level::kFatal:
    case Level::kError: return 31;
    case Level::kWarning: return 33;
    case Level::kInfo: return 36;
    default: return 37;
  }
}

// Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter counts as one
// column.
size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Upper4(std::string_view name) {
  std::string s(name.substr(0, 4));
  // Shifts lowercase letters to uppercase, which is all LevelName returns: "warning" gives "WARN"
  // and "panic" gives "PANI".
  for (char& c : s) c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool Bare(std::string_view v) {
  for (char c : v) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '.' || c == '/' || c == '@' || c == '^' || c == '+' || c == '_';
    if (!ok) return false;
  }
  // The empty value is not bare, so it is written as "" rather than vanishing from its pair.
  return !v.empty();
}

void AppendValue(std::string& out, std::string_view v) {
  if (Bare(v)) {
    out += v;
    return;
  }
  out += '"';
  AppendEscaped(out, v, '"');
  out += '"';
}

std::string LocalRFC3339(std::chrono::system_clock::time_point tp) {
  time_t t = std::chrono::system_clock::to_time_t(tp);
  tm local{};
  const long off = LocalTime(t, local);
  char buf[40];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  std::string s = buf;
  if (off == 0) return s + "Z";
  // An offset of 19800 seconds gives a = 19800, hours 5 and minutes 330 % 60 = 30, so "+05:30"; %
  // 100 keeps the hours to two digits.
  int a = static_cast<int>(off < 0 ? -off : off);
  char zone[16];
  snprintf(zone, sizeof zone, "%c%02d:%02d", off < 0 ? '-' : '+', a / 3600 % 100, a / 60 % 60);
  return s + zone;
}

std::string FormatLocked(const Entry& e, bool terminal) {
  std::string line;
  if (terminal) {
    long secs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - S().start).count());
    char head[48];
    snprintf(head, sizeof head, "\x1b[%dm%s\x1b[0m[%04ld] ", LevelColour(e.level), Upper4(LevelName(e.level)).c_str(),
             secs);
    line = head;
    const size_t start = line.size();
    AppendEscaped(line, e.message);
    size_t width = CodePoints(std::string_view(line).substr(start));
    if (width < 44) line.append(44 - width, ' ');
    return line;
  }
  line = "time=";
  AppendValue(line, LocalRFC3339(e.time));
  line += " level=";
  line += LevelName(e.level);
  line += " msg=";
  AppendValue(line, e.message);
  return line;
}

void Emit(Level level, std::string message) {
  Entry e{level, std::chrono::system_clock::now(), std::move(message)};
  State& s = S();
  std::vector<std::shared_ptr<Hook>> hooks;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    std::string line;
    // SyslogPriority returns a single digit from 2 to 7, so an error line starts with "<3>".
    if (s.journal) line = {'<', static_cast<char>('0' + SyslogPriority(level)), '>'};
    line += FormatLocked(e, s.terminal);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), s.out);
    std::fflush(s.out);
    if (s.file) s.file->Written();
    // The hooks are copied while the lock is held, so an AddHook from another thread cannot change
    // the list being walked.
    hooks = s.hooks;
  }
  // Hooks run outside the lock: a hook may log or write to standard error itself.
  for (const auto& h : hooks) {
    for (Level l : h->Levels()) {
      if (l == level) {
        (void)h->Fire(e);
        break;
      }
    }
  }
}

}  // namespace

void SetLevel(Level level) { S().level.store(static_cast<int>(level)); }
Level GetLevel() { return static_cast<Level>(S().level.load()); }
// Lower numbers are more severe: with the level at kInfo (4), kWarning (3) passes and kDebug (5)
// does not.
bool Enabled(Level level) { return static_cast<int>(level) <= S().level.load(); }

void AddHook(std::shared_ptr<Hook> hook) {
  std::lock_guard<std::mutex> lock(S().mu);
  S().hooks.push_back(std::move(hook));
}

std::string Format(const Entry& entry) {
  bool terminal;
  {
    std::lock_guard<std::mutex> lock(S().mu);
    terminal = S().terminal;
  }
  return FormatLocked(entry, terminal);
}

void SetOutput(std::FILE* out, bool terminal, bool journal) {
  std::lock_guard<std::mutex> lock(S().mu);
  // Dropping the LogFile stops rotation, while standard error stays on whatever it was last
  // reopened to.
  S().file.reset();
  S().out = out;
  S().terminal = terminal;
  S().journal = journal;
}

vesk::Error SetOutputFile(const std::filesystem::path& file, Rotation rotation) {
  std::lock_guard<std::mutex> lock(S().mu);
  // The stream is reopened while the mutex is held, so no line is written half to the old target
  // and half to the new one.
  Result<std::unique_ptr<LogFile>> opened = LogFile::Open(file, rotation);
  if (!opened.ok()) return opened.error();
  S().file = std::move(opened).value();
  S().out = stderr;
  S().terminal = false;
  S().journal = false;
  return vesk::Error();
}

void Write(Level level, std::string message) {
  if (Enabled(level)) Emit(level, std::move(message));
}

void WriteFatal(std::string message) {
  // This bypasses Enabled, so a fatal entry is written whatever the level.
  Emit(Level::kFatal, std::move(message));
  std::fflush(nullptr);
  // No destructors: other threads may still be running.
  _exit(1);
}

}  // namespace vesk::log
