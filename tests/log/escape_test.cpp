#include "log/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::log {
namespace {

TEST(Escaped, ControlCharactersBecomeEscapesTheRestStays) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"", ""},
      {"plain text, Предприятие «Ферма» 😀", "plain text, Предприятие «Ферма» 😀"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"back\\slash", "back\\\\slash"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
      {"c1 \xc2\x9b" "31m next\xc2\x85line", "c1 \\u009b31m next\\u0085line"},
      {"sep\xe2\x80\xa8par\xe2\x80\xa9", "sep\\u2028par\\u2029"},
      {"lone \x9b" "31m", "lone \\x9b31m"},
      {"cut \xd0", "cut \\xd0"},
      {"bad cont \xd0" "A", "bad cont \\xd0A"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
      {"max \xf4\x8f\xbf\xbf", "max \xf4\x8f\xbf\xbf"},
      {"quote \" stays", "quote \" stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.text), c.want) << c.text;
}

// The third argument adds one character to those escaped, so the quotes become \" while the plain
// Escaped leaves them as they are.
TEST(Escaped, QuoteIsEscapedWhenAsked) {
  std::string out;
  AppendEscaped(out, "say \"hi\"\n", '"');
  EXPECT_EQ(out, "say \\\"hi\\\"\\n");
}

}  // namespace
}  // namespace vesk::log
