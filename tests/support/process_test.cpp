// The child process helper: output read through pipes as it is written,
// waits that end on the event they wait for, and a complete output once the
// child has ended.
#include "support/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "support/tempdir.h"

namespace vesk::testing {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

Process Shell(const TempDir& dir, const std::string& script) { return Process("/bin/sh", {"-c", script}, dir.path()); }

TEST(Process, LinesAreAwaitedInOrderEachAfterTheLast) {
  TempDir dir;
  Process p = Shell(dir, "echo ready >&2; echo cycle: 1 >&2; echo done; echo cycle: 0 >&2");
  size_t mark = 0;
  EXPECT_TRUE(p.WaitForStderrAfter("ready", mark));
  EXPECT_TRUE(p.WaitForStderrAfter("cycle: ", mark));
  EXPECT_TRUE(p.WaitForStderrAfter("cycle: 0", mark));
  EXPECT_FALSE(p.WaitForStderrAfter("ready", mark, seconds(5))) << "only once, before the mark";
  EXPECT_TRUE(p.WaitForStdout("done"));
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(p.Stderr(), "ready\ncycle: 1\ncycle: 0\n");
  EXPECT_EQ(p.StderrMark(), p.Stderr().size());
}

TEST(Process, AWaitForTextEndsWhenTheChildEndsWithoutIt) {
  TempDir dir;
  Process p = Shell(dir, "echo something else >&2; exit 3");
  const auto start = steady_clock::now();
  EXPECT_FALSE(p.WaitForStderr("never written", seconds(60)));
  EXPECT_LT(steady_clock::now() - start, seconds(30)) << "waited out the limit";
  EXPECT_EQ(p.Wait(), 3);
}

TEST(Process, TheOutputIsCompleteOnceTheExitIsSeen) {
  TempDir dir;
  // More than a pipe holds: the child goes on only as it is read.
  Process p = Shell(dir, "head -c 1000000 /dev/zero | tr '\\0' x");
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(p.Stdout(), std::string(1000000, 'x'));
}

TEST(Process, AnExitIsAwaitedUntilTheDeadline) {
  TempDir dir;
  Process p = Shell(dir, "exec sleep 600");
  EXPECT_EQ(p.Wait(std::chrono::milliseconds(100)), std::nullopt) << "still running";
  p.Signal(SIGTERM);
  const auto start = steady_clock::now();
  EXPECT_EQ(p.Wait(seconds(60)), std::nullopt) << "a death by signal has no exit status";
  EXPECT_LT(steady_clock::now() - start, seconds(30));
}

}  // namespace
}  // namespace vesk::testing
