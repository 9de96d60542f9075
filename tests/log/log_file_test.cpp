/*
 * Tests the size-rotated log file. RotatedName puts the number before the extension. Rotate shifts
 * the numbered files up one place, dropping the oldest, and changes nothing if it cannot clear the
 * oldest place. SetOutputFile points both log lines and anything written straight to standard
 * error at the same file. It rotates that file once it reaches max_bytes, keeping kept old files.
 * A fixture saves file descriptor 2 and restores it after each test.
 */
#include "log/log_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "log/log.h"
#include "support/tempdir.h"

namespace vesk::log {
namespace {
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Splits on '\n' and drops any text after the last newline, so a partly written line is not
// counted.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

TEST(RotatedName, NumberGoesBeforeTheExtension) {
  EXPECT_EQ(RotatedName("logs/vesk-gateway.log", 1), fs::path("logs/vesk-gateway.1.log"));
  EXPECT_EQ(RotatedName("logs/vesk-gateway.log", 5), fs::path("logs/vesk-gateway.5.log"));
  EXPECT_EQ(RotatedName("a.b.log", 2), fs::path("a.b.2.log"));
}

TEST(Rotate, ShiftsEachFileOnePlaceAndDropsTheOldest) {
  testing::TempDir dir;
  const fs::path file = dir.File("x.log");
  Write(file, "current");
  Write(RotatedName(file, 1), "one");
  Write(RotatedName(file, 2), "two");
  Write(RotatedName(file, 3), "three");
  ASSERT_FALSE(Rotate(file, 3));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(Read(RotatedName(file, 1)), "current");
  EXPECT_EQ(Read(RotatedName(file, 2)), "one");
  EXPECT_EQ(Read(RotatedName(file, 3)), "two");
  EXPECT_FALSE(fs::exists(RotatedName(file, 4)));
}

// Only files that exist are shifted: .2 moves to .3 and the current file to .1, which leaves no
// .2.
TEST(Rotate, SkipsAGapAmongTheOldFiles) {
  testing::TempDir dir;
  const fs::path file = dir.File("x.log");
  Write(file, "current");
  Write(RotatedName(file, 2), "two");
  ASSERT_FALSE(Rotate(file, 5));
  EXPECT_EQ(Read(RotatedName(file, 1)), "current");
  EXPECT_FALSE(fs::exists(RotatedName(file, 2)));
  EXPECT_EQ(Read(RotatedName(file, 3)), "two");
}

// A non-empty directory at .2 cannot be removed. Rotate fails before renaming anything, and the
// error names that path.
TEST(Rotate, AFailureBeforeAnyRenameChangesNothing) {
  testing::TempDir dir;
  const fs::path file = dir.File("x.log");
  Write(file, "current");
  Write(RotatedName(file, 1), "one");
  fs::create_directories(RotatedName(file, 2) / "held");  // the oldest place cannot be cleared
  const vesk::Error err = Rotate(file, 2);
  ASSERT_TRUE(err);
  EXPECT_NE(err.Text().find("cannot remove " + RotatedName(file, 2).string()), std::string::npos) << err.Text();
  EXPECT_EQ(Read(file), "current");
  EXPECT_EQ(Read(RotatedName(file, 1)), "one");
}

// Standard error pointed at a log file for a test, put back afterwards.
class ErrorStreamToFile : public ::testing::Test {
 protected:
  // First stops the log writing to the file, then flushes buffered standard error so those bytes
  // still reach the file. Only then does it put the saved descriptor back on fd 2.
  ~ErrorStreamToFile() override {
    SetOutput(stderr, false);
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  // Every line of the current file and the old ones kept, oldest first.
  std::vector<std::string> All(int kept) const {
    std::vector<std::string> out;
    for (int n = kept; n >= 1; --n) {
      for (std::string& l : Lines(Read(RotatedName(file_, n)))) out.push_back(std::move(l));
    }
    for (std::string& l : Lines(Read(file_))) out.push_back(std::move(l));
    return out;
  }

  testing::TempDir dir_;
  const fs::path file_ = fs::path(dir_.path()) / "gateway.log";

 private:
  int saved_ = dup(STDERR_FILENO);
};

TEST_F(ErrorStreamToFile, LogLinesAndDiagnosticsShareTheFileWhichRotatesBySize) {
  ASSERT_FALSE(SetOutputFile(file_, {.max_bytes = 1000, .kept = 2}));
  for (int i = 0; i < 100; ++i) Info("line ", i);
  std::fputs("a diagnostic written straight to standard error\n", stderr);

  // Each file was renamed aside at the first line that took it to 1000 bytes.
  for (const fs::path& p : {file_, RotatedName(file_, 1), RotatedName(file_, 2)}) {
    EXPECT_LT(fs::file_size(p), 1000u + 100u) << p;
  }
  EXPECT_FALSE(fs::exists(RotatedName(file_, 3)));
  // What is kept is the end of what was written, each line once and in order.
  std::vector<std::string> kept = All(2);
  ASSERT_GT(kept.size(), 20u);
  // The straight fputs to standard error lands last in the same file as the log lines.
  EXPECT_EQ(kept.back(), "a diagnostic written straight to standard error");
  kept.pop_back();
  for (size_t i = 0; i < kept.size(); ++i) {
    const std::string expected = "msg=\"line " + std::to_string(100 - kept.size() + i) + "\"";
    EXPECT_NE(kept[i].find(expected), std::string::npos) << i << ": " << kept[i];
    EXPECT_EQ(kept[i].find("time="), 0u) << kept[i];  // the key=value form
  }
}

// Four threads each write 300 lines, alternating log calls that may rotate and straight writes to
// standard error. kept = 100 is large enough that no file is dropped.
TEST_F(ErrorStreamToFile, NoWriteIsLostWhileTheFileRotates) {
  constexpr int kThreads = 4, kEach = 300;
  ASSERT_FALSE(SetOutputFile(file_, {.max_bytes = 4000, .kept = 100}));
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        // Log lines rotate the file; straight writes race with the renames.
        if (i % 2 == 0) {
          Info("log ", t, " ", i);
        } else {
          std::fprintf(stderr, "straight %d %d\n", t, i);
        }
      }
    });
  }
  for (std::thread& w : writers) w.join();
  ASSERT_TRUE(fs::exists(RotatedName(file_, 2)));  // rotated many times
  std::set<std::string> seen;
  for (const std::string& l : All(100)) {
    const size_t at = l.find("log ");
    // A log line is reduced to the text from "log " up to its closing quote, so both kinds of line
    // compare against the same "log t i" or "straight t i" form.
    seen.insert(at == std::string::npos ? l : l.substr(at, l.size() - at - 1));  // without the closing quote
  }
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      const std::string want = (i % 2 == 0 ? "log " : "straight ") + std::to_string(t) + " " + std::to_string(i);
      EXPECT_TRUE(seen.count(want)) << want;
    }
  }
  // Every expected line was found, and the set holds no other distinct line.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
}

// A non-empty directory at .1 blocks rotation with kept = 1. Twenty lines pass 1000 bytes but stay
// under 2000, so the failure must be reported in the file exactly once.
TEST_F(ErrorStreamToFile, AFailedRotationIsToldOnceAndTriedAgainAfterAsMuchAgain) {
  const fs::path held = RotatedName(file_, 1) / "held";
  fs::create_directories(held);
  ASSERT_FALSE(SetOutputFile(file_, {.max_bytes = 1000, .kept = 1}));
  for (int i = 0; i < 20; ++i) Info("line ", i);  // past 1000 bytes, not past 2000
  const std::string text = Read(file_);
  size_t told = 0;
  for (const std::string& l : Lines(text)) told += l.starts_with("the log file was not rotated: cannot remove");
  EXPECT_EQ(told, 1u) << text;

  // Once .1 is cleared, 20 more lines bring another retry. It succeeds, so .1 becomes a regular
  // file holding the earlier report, and the new current file is under 1000 bytes.
  fs::remove_all(RotatedName(file_, 1));
  for (int i = 20; i < 40; ++i) Info("line ", i);
  ASSERT_TRUE(fs::is_regular_file(RotatedName(file_, 1)));
  EXPECT_NE(Read(RotatedName(file_, 1)).find("the log file was not rotated"), std::string::npos);
  EXPECT_LT(fs::file_size(file_), 1000u);
}

}  // namespace
}  // namespace vesk::log
