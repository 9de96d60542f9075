// Reading one value: an element's own text or an attribute, converted to the
// field's type; an unreadable value fails the whole decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "models/veskTime.h"
#include "xml/compare.h"
#include "xml/decode.h"

namespace vesk::xml {
namespace {

using models::VeskTime;
using testing::ExpectSame;

// One field per converted type, each read from a child element of the root.
struct Scalars {
  std::string Text;
  int32_t Int = 0;
  float Num = 0;
  bool Flag = false;
  VeskTime Time;
};
constexpr auto describe(meta::Tag<Scalars>) {
  using T = Scalars;
  return meta::record<T>("Scalars", meta::field("Text", &T::Text, "text"), meta::field("Int", &T::Int, "int"),
                         meta::field("Num", &T::Num, "num"), meta::field("Flag", &T::Flag, "flag"),
                         meta::field("Time", &T::Time, "time"));
}

// ",attr" reads the attribute of the record's own element instead of a child element.
struct Attributes {
  std::string Text;
  int32_t Int = 0;
  bool Flag = false;
};
constexpr auto describe(meta::Tag<Attributes>) {
  using T = Attributes;
  return meta::record<T>("Attributes", meta::field("Text", &T::Text, "text,attr"),
                         meta::field("Int", &T::Int, "int,attr"), meta::field("Flag", &T::Flag, "flag,attr"));
}

// Returns a default Scalars with just one member set, so each case states only the field it
// checks.
Scalars With(auto Scalars::*member, auto value) {
  Scalars s;
  s.*member = value;
  return s;
}

struct Case {
  std::string xml;  // inside the root element
  Scalars want;
};

TEST(Values, ElementTextIsTheElementsOwnCharacterData) {
  // Entities and both forms of numeric character reference are decoded. Whitespace is kept
  // untrimmed, CRLF becomes LF, and CDATA is joined in. Text of child elements and comments is
  // dropped. The last element wins even when it is empty, a prefix is ignored, and names must
  // match case exactly.
  const Case cases[] = {
      {"<text>a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos; &#1046;&#x416;</text>", With(&Scalars::Text, "a <b> & \"c\" 'd' ЖЖ")},
      {"<text>  два\tпробела  </text>", With(&Scalars::Text, "  два\tпробела  ")},
      {"<text>   </text>", With(&Scalars::Text, "   ")},
      {"<text>one\r\ntwo\r\n</text>", With(&Scalars::Text, "one\ntwo\n")},
      {"<text>a<![CDATA[<b> & c]]>d</text>", With(&Scalars::Text, "a<b> & cd")},
      {"<text>a<inner>not mine</inner> b<!-- note --> c</text>", With(&Scalars::Text, "a b c")},
      {"<text> <![CDATA[x]]> <i/> <![CDATA[]]></text>", With(&Scalars::Text, " x  ")},
      {"<text>first</text><text>second</text>", With(&Scalars::Text, "second")},
      {"<text>first</text><text/>", With(&Scalars::Text, "")},
      {"<x:text xmlns:x=\"urn:x\">prefixed</x:text>", With(&Scalars::Text, "prefixed")},
      {"<Text>wrong case</Text><TEXT/>", Scalars{}},
  };
  for (const Case& c : cases) {
    Scalars got;
    Error err = DecodeElement("<r>" + c.xml + "</r>", got);
    ASSERT_TRUE(err.ok()) << c.xml << ": " << err.Text();
    ExpectSame(c.want, got, c.xml);
  }
}

TEST(Values, NumbersFlagsAndTimes) {
  const Case cases[] = {
      {"<int> 42\n</int>", With(&Scalars::Int, 42)},
      {"<int>-2147483648</int>", With(&Scalars::Int, std::numeric_limits<int32_t>::min())},
      {"<int>+7</int>", With(&Scalars::Int, 7)},
      {"<int>5</int><int></int>", With(&Scalars::Int, 0)},
      {"<int>\n \t</int>", With(&Scalars::Int, 0)},
      {"<num>12.5</num>", With(&Scalars::Num, 12.5f)},
      {"<num> -3e2 </num>", With(&Scalars::Num, -300.0f)},
      {"<num>0.1</num>", With(&Scalars::Num, 0.1f)},
      {"<num/>", With(&Scalars::Num, 0.0f)},
      {"<flag>true</flag>", With(&Scalars::Flag, true)},
      {"<flag> 1 </flag>", With(&Scalars::Flag, true)},
      {"<flag>TRUE</flag>", With(&Scalars::Flag, true)},
      {"<flag>True</flag>", With(&Scalars::Flag, true)},
      {"<flag>t</flag>", With(&Scalars::Flag, true)},
      {"<flag>true</flag><flag>false</flag>", With(&Scalars::Flag, false)},
      {"<flag>true</flag><flag>F</flag>", With(&Scalars::Flag, false)},
      {"<flag>true</flag><flag>0</flag>", With(&Scalars::Flag, false)},
      {"<flag>true</flag><flag></flag>", With(&Scalars::Flag, false)},
      {"<time>\n2020-01-02T03:04:05.5+03:00\n</time>",
       With(&Scalars::Time, VeskTime::Date(2020, 1, 2, 3, 4, 5, 500000000, 3 * 3600))},
      {"<time>2020-01-02T03:04:05+00:00</time>", With(&Scalars::Time, VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, 0))},
      {"<time>\t2020-01-02T03:04:05.25Z </time>", With(&Scalars::Time, VeskTime::Date(2020, 1, 2, 3, 4, 5, 250000000, 0))},
  };
  for (const Case& c : cases) {
    Scalars got;
    Error err = DecodeElement("<r>" + c.xml + "</r>", got);
    ASSERT_TRUE(err.ok()) << c.xml << ": " << err.Text();
    ExpectSame(c.want, got, c.xml);
  }
}

TEST(Values, UnreadableValueFailsAndNamesIt) {
  // The rejected inputs include ints one past either int32 bound, decimals, hex, inner spaces and
  // doubled signs. Also rejected are 1e39, which is beyond float range, a decimal comma, a flag
  // spelled "tRUE", an empty time, a one-digit hour and a +15:00 offset.
  const std::string cases[] = {
      "<int>2147483648</int>", "<int>-2147483649</int>", "<int>4.5</int>",  "<int>abc</int>",
      "<int>1 2</int>",        "<int>+-1</int>",         "<int>0x10</int>", "<int>--1</int>",
      "<num>1e39</num>",       "<num>1,5</num>",         "<num>x</num>",    "<flag>yes</flag>",
      "<flag>2</flag>",        "<flag>tRUE</flag>",      "<time/>",         "<time>2020-01-02T3:04:05Z</time>",
      "<time>2020-01-02T03:04:05+15:00</time>",
  };
  for (const std::string& xml : cases) {
    Scalars got;
    Error err = DecodeElement("<r>" + xml + "</r>", got);
    ASSERT_FALSE(err.ok()) << xml;
    // The element name is cut at the first '>' or '/'. For example, "<time/>" gives "<time", and
    // the search looks for "xml: element <time>".
    const std::string element = xml.substr(0, xml.find_first_of(">/"));
    EXPECT_NE(err.Text().find("xml: element " + element + ">"), std::string::npos) << err.Text();
  }
}

TEST(Values, FailedValueKeepsItsPreviousContent) {
  Scalars got;
  // The bad <time> leaves the 2021 value in place. Int is 3 whether or not the later <int>x</int>
  // is reached.
  Error err = DecodeElement("<r><time>2021-05-06T07:08:09+03:00</time><int>3</int><time>bad</time><int>x</int></r>", got);
  ASSERT_FALSE(err.ok());
  EXPECT_TRUE(got.Time == VeskTime::Date(2021, 5, 6, 7, 8, 9, 0, 3 * 3600)) << got.Time.String();
  EXPECT_EQ(got.Int, 3);
}

TEST(Values, AttributesOfTheRecordsOwnElement) {
  struct AttrCase {
    std::string root;
    Attributes want;
  } cases[] = {
      {R"(<r int=" 5 " flag="1" text="a &amp; b"/>)", {"a & b", 5, true}},
      {R"(<r x:int="6" xmlns:x="urn:x"/>)", {"", 6, false}},
      {R"(<r xmlns:int="urn:not-a-number" xmlns="urn:default"/>)", {"", 0, false}},
      {R"(<r text="mine"><text>child element</text><child int="9"/></r>)", {"mine", 0, false}},
      {R"(<r Int="4" other="x"/>)", {"", 0, false}},
  };
  for (const AttrCase& c : cases) {
    Attributes got;
    Error err = DecodeElement(c.root, got);
    ASSERT_TRUE(err.ok()) << c.root << ": " << err.Text();
    ExpectSame(c.want, got, c.root);
  }
  Attributes bad;
  // An attribute that cannot be converted fails the decoding, and the error names it as "attribute
  // int".
  Error err = DecodeElement(R"(<r int="five"/>)", bad);
  ASSERT_FALSE(err.ok());
  EXPECT_NE(err.Text().find("attribute int"), std::string::npos) << err.Text();
}

}  // namespace
}  // namespace vesk::xml
