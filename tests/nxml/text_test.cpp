// Text forms: escaping of element text and attribute values, and numbers.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "nxml/escape.h"
#include "nxml/number.h"

namespace vesk::nxml::detail {
namespace {

std::string Escaped(std::string_view s) {
  Buffer b;
  AppendEscaped(b, s);
  return b.Take();
}

TEST(Escape, EveryCharacterOfTheTable) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"\"", "&#34;"},
      {"'", "&#39;"},
      {"&", "&amp;"},
      {"<", "&lt;"},
      {">", "&gt;"},
      {"\t", "&#x9;"},
      {"\n", "&#xA;"},
      {"\r", "&#xD;"},
      {"a<b&c>\"d'\te\nf\rg", "a&lt;b&amp;c&gt;&#34;d&#39;&#x9;e&#xA;f&#xD;g"},
      {"ёж Молоко 😀 \xEF\xBF\xBD", "ёж Молоко 😀 \xEF\xBF\xBD"},  // kept as they are, U+FFFD itself too
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.in), c.out) << c.in;
}

TEST(Escape, InvalidOrNonXMLCharactersBecomeReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string_view in;
    std::string out;
  } cases[] = {
      {std::string_view("a\0b", 3), "a" + r + "b"},  // control characters are outside the XML range
      {"\x01\x1F\x7F", r + r + "\x7F"},              // DEL is inside it
      {"x\xFFy", "x" + r + "y"},                     // a byte that starts nothing
      {"\xC0\xAF", r + r},                           // overlong form, one replacement per byte
      {"\xE2\x82", r + r},                           // cut-off sequence
      {"\xED\xA0\x80", r + r + r},                   // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},           // above U+10FFFF
      {"\xEF\xBF\xBE", r},                           // U+FFFE is valid UTF-8 but not an XML character
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},      // U+1F600 is one
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.in), c.out);
}

TEST(Escape, LongTextPassesTheChunkBoundaryIntact) {
  std::string in, want;
  for (int i = 0; i < 3000; ++i) {
    in += "ab&";
    want += "ab&amp;";
  }
  EXPECT_EQ(Escaped(in), want);
}

std::string Float(double v, int bits) {
  std::string out;
  AppendFloat(out, v, bits);
  return out;
}

TEST(NumberText, ShortestDigitsAtTheFieldsPrecision) {
  const struct {
    double v;
    int bits;
    std::string_view out;
  } cases[] = {
      {333, 32, "333"},
      {0.5, 32, "0.5"},
      {1.5e6, 32, "1.5e+06"},
      {1e-5, 32, "1e-05"},
      {0.0001, 64, "0.0001"},
      {123456, 32, "123456"},
      {100000, 64, "100000"},
      {1e6, 64, "1e+06"},
      {1234567, 32, "1.234567e+06"},
      {12.5, 32, "12.5"},
      {static_cast<float>(0.1), 32, "0.1"},           // the single-precision value, not its double digits
      {static_cast<float>(0.1), 64, "0.10000000149011612"},
      {0.1, 64, "0.1"},
      {-2.25, 64, "-2.25"},
      {1e21, 64, "1e+21"},
      {1e-300, 64, "1e-300"},
      {0, 32, "0"},
      {-0.0, 64, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), 64, "NaN"},
      {std::numeric_limits<double>::infinity(), 32, "+Inf"},
      {-std::numeric_limits<double>::infinity(), 64, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(Float(c.v, c.bits), c.out) << c.v << " at " << c.bits;
}

TEST(NumberText, Integers) {
  std::string out;
  AppendInt(out, std::numeric_limits<int64_t>::min());
  out += ' ';
  AppendInt(out, 0);
  out += ' ';
  AppendUint(out, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(out, "-9223372036854775808 0 18446744073709551615");
}

}  // namespace
}  // namespace vesk::nxml::detail
