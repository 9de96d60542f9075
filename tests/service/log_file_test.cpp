// The service's log file on Windows, which renames no file that is open:
// standard error lets go of the file before it is renamed aside.
#include "log/log_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>

#include "log/log.h"
#include "log/terminal.h"

namespace vesk::log {
namespace {
namespace fs = std::filesystem;

TEST(LogFile, RotatesTheFileStandardErrorHoldsOpen) {
  const fs::path dir = fs::temp_directory_path() / ("vesk-log-file-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "service.log";
  ASSERT_FALSE(SetOutputFile(file, {.max_bytes = 2000, .kept = 2}));
  for (int i = 0; i < 100; ++i) Info("line ", i);
  std::fputs("the last line\n", stderr);
  SetOutput(stderr, false);
  ASSERT_TRUE(detail::ReopenErrorStream("NUL", [] {}));  // lets go of the file

  EXPECT_TRUE(fs::exists(RotatedName(file, 1)));
  EXPECT_TRUE(fs::exists(RotatedName(file, 2)));
  EXPECT_FALSE(fs::exists(RotatedName(file, 3)));
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  EXPECT_LT(text.size(), 2000u + 100u);
  EXPECT_NE(text.find("msg=\"line 99\"\r\nthe last line\r\n"), std::string::npos) << text;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk::log
