/*
 * Tests the logger's output: how Sprint joins values, the terminal form with its level colours,
 * the key=value form and its quoting, journal priority prefixes, how the journal is recognised
 * from JOURNAL_STREAM, how outside text is escaped, level filtering, and the web-socket hook's
 * bounded queue. Each logger test sends output to a temporary file through Captured, whose
 * destructor points the logger back at stderr. A test that raises or lowers the level sets it back
 * to kInfo before it reads the output, so later tests start with the default filter.
 */
#include "log/log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "app/loghook.h"
#include "log/terminal.h"
#include "support/capture.h"

namespace vesk::log {
namespace {

// Has only a String() method; Sprint writes such a value through it and counts it as a non-text
// value, so a blank separates it from a preceding bool.
struct Stamp {
  std::string String() const { return "T"; }
};

// Trace of the first case: "a" and 1 get no blank because one side is text, 1 and 2 get one, 2 and
// "b" none, "b" and true none, true and Stamp one. Errors count as non-text (blank before 7) but
// take no blank after text.
TEST(Sprint, BlankOnlyBetweenAdjacentNonTextValues) {
  EXPECT_EQ(Sprint("a", 1, 2, "b", true, Stamp{}), "a1 2btrue T");
  EXPECT_EQ(Sprint("total: ", 3), "total: 3");
  EXPECT_EQ(Sprint(1, "x", 2), "1x2");
  EXPECT_EQ(Sprint(Error::New("boom"), 7), "boom 7");
  EXPECT_EQ(Sprint("cause: ", Error::New("boom")), "cause: boom");
  EXPECT_EQ(Sprint(), "");
}

// Captures what the logger writes while alive.
class Captured {
 public:
  // SetOutput's first flag selects the coloured terminal form and the second adds journal priority
  // prefixes; the tmpfile is removed when it is closed.
  explicit Captured(bool terminal, bool journal = false) : file_(std::tmpfile()) { SetOutput(file_, terminal, journal); }
  ~Captured() {
    // Output goes back to stderr before the file is closed, so the logger never holds a closed
    // stream.
    SetOutput(stderr, false);
    std::fclose(file_);
  }
  std::string Text() { return testing::ReadAll(file_); }

 private:
  std::FILE* file_;
};

TEST(Logger, TerminalForm) {
  Captured out(true);
  // Trace is the lowest level used here, so all four entries are written.
  SetLevel(Level::kTrace);
  Info("hello");
  Error("bad ", 2);
  Warn("w");
  Trace("t");
  SetLevel(Level::kInfo);
  std::string text = out.Text();
  // The short message is followed by 39 blanks before the line break, so this pins the padding the
  // terminal form puts after it.
  EXPECT_NE(text.find("\x1b[36mINFO\x1b[0m[0000] hello" + std::string(39, ' ') + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\x1b[31mERRO\x1b[0m[0000] bad 2"), std::string::npos);
  EXPECT_NE(text.find("\x1b[33mWARN\x1b[0m"), std::string::npos);
  EXPECT_NE(text.find("\x1b[37mTRAC\x1b[0m"), std::string::npos);
}

TEST(Logger, KeyValueFormQuotesWhatNeedsIt) {
  Captured out(false);
  // Every character here passes unquoted: letters, digits and - _ . / @ ^ +.
  Info("plain-word_1.2/x@y^z+q");
  // Blanks, quotes and a line break force quoting, with the inner quotes and the break escaped.
  Info("two words \"quoted\"\n");
  std::string text = out.Text();
  EXPECT_NE(text.find(" level=info msg=plain-word_1.2/x@y^z+q\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" level=info msg=\"two words \\\"quoted\\\"\\n\"\n"), std::string::npos) << text;
  // rfind at position 0 checks that the entry starts with time=, its first field.
  EXPECT_EQ(text.rfind("time=", 0), 0u);
}

TEST(Logger, JournalLinesStartWithTheirPriorityAndAreOtherwiseUnchanged) {
  Captured journal(false, true);
  SetLevel(Level::kTrace);
  Error("e");
  Warn("w");
  Info("i");
  Debug("d");
  SetLevel(Level::kInfo);
  std::string text = journal.Text();
  // Each level's journal priority: error 3, warning 4, info 6, debug 7.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"<3>", " level=error msg=e\n"}, {"<4>", " level=warning msg=w\n"},
      {"<6>", " level=info msg=i\n"},  {"<7>", " level=debug msg=d\n"}};
  std::size_t at = 0;
  for (const auto& [priority, rest] : expected) {
    // The compared length is the prefix plus the five characters of "time=", so the priority must
    // come directly before the unchanged key=value line.
    ASSERT_EQ(text.compare(at, priority.size() + 5, priority + "time="), 0) << text;
    const std::size_t end = text.find('\n', at) + 1;
    EXPECT_NE(text.substr(at, end - at).find(rest), std::string::npos) << text;
    at = end;
  }
  // Reaching the end exactly shows no extra lines were written.
  EXPECT_EQ(at, text.size());
}

TEST(Logger, JournalIsStandardErrorNamedByJournalStream) {
  struct stat st {};
  ASSERT_EQ(fstat(STDERR_FILENO, &st), 0);
  // JOURNAL_STREAM names stderr as "device:inode"; only this exact text counts, while the next
  // inode, a trailing character, the empty string and an unset variable do not.
  const std::string own = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  const std::string other = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + 1);
  for (const auto& [value, journal] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {own, true}, {other, false}, {own + "x", false}, {"", false}, {std::nullopt, false}}) {
    if (value) setenv("JOURNAL_STREAM", value->c_str(), 1);
    else unsetenv("JOURNAL_STREAM");
    EXPECT_EQ(detail::ErrorStreamIsJournal(), journal) << value.value_or("(unset)");
  }
  // Cleared so later tests do not log in journal form.
  unsetenv("JOURNAL_STREAM");
}

// A remote name with a line break and terminal codes, as an enterprise
// listing or an error text brings it into a message.
const std::string kForged =
    "Ферма\nFATA[0000] forged\r\nlevel=fatal msg=forged\x1b[2J\x1b]0;title\x07\xc2\x9b" "31m\x9b" "0m\\n";

TEST(Logger, OutsideTextCannotStartALineOrDriveTheTerminal) {
  for (bool terminal : {true, false}) {
    Captured out(terminal);
    Error("enterprise ", kForged);
    std::string text = out.Text();
    ASSERT_FALSE(text.empty());
    // Every line break in the input is escaped, so the only newline is the one ending the entry.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;  // one line
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    // The only escape sequences left are the level's colour codes.
    const std::string body = terminal ? text.substr(text.find("\x1b[0m") + 4) : text;
    EXPECT_EQ(body.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(body.find('\x07'), std::string::npos) << text;
    EXPECT_EQ(body.find("\x9b"), std::string::npos) << text;
    EXPECT_NE(text.find("Ферма\\nFATA[0000] forged\\r\\nlevel=fatal msg=forged\\x1b[2J\\x1b]0;title\\x07"
                        "\\u009b31m\\x9b0m\\\\n"),
              std::string::npos)
        << text;
  }
}

TEST(Logger, LevelFiltersEntries) {
  Captured out(false);
  // Warning hides Info but lets Warn through; the level is set back before the read.
  SetLevel(Level::kWarning);
  Info("hidden");
  Warn("shown");
  SetLevel(Level::kInfo);
  std::string text = out.Text();
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("level=warning msg=shown"), std::string::npos);
}

TEST(LogHook, QueueHoldsAThousandInfoLinesThenDropsWithANote) {
  Captured out(false);
  // The queue holds at most 1000 lines.
  auto ch = std::make_shared<app::LogQueue>(1000);
  AddHook(std::make_shared<app::WebSocketHook>(ch));
  testing::CapturedStderr err;
  // The 1001st info line finds the queue full and is dropped.
  for (int i = 0; i < 1001; ++i) Info("line ", i);
  Warn("not an info line");
  // The output is exactly one note, and the Warn line leaves the size at 1000 without adding a
  // second note.
  EXPECT_EQ(err.Text(), "error web socket log channel\n");
  EXPECT_EQ(ch->Size(), 1000u);
  std::deque<std::string> lines;
  // PopAll returns at once here because lines are already queued, and it moves them in order,
  // oldest first.
  ASSERT_TRUE(ch->PopAll(lines));  // does not wait: lines are queued
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_NE(lines.front().find("msg=\"line 0\""), std::string::npos) << lines.front();
  // A line the queue dropped still reaches the logger's own output.
  EXPECT_NE(out.Text().find("line 1000"), std::string::npos);  // logging went on
}

}  // namespace
}  // namespace vesk::log
