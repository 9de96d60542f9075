// What the decoder does with a body's encoding and with characters that XML
// does not allow: converted or refused with an error, never stored mangled
// or cut short.
#include <gtest/gtest.h>

#include <string>

#include "xml/decode.h"
#include "xml/doc.h"

namespace vesk::xml {
namespace {

using namespace std::string_literals;

using testing::Doc;

// "Привет" in windows-1251, and "ё" (0xB8 there).
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";

TEST(Encoding, DeclaredEncodingsAreConverted) {
  struct Case {
    std::string body;
    std::string text;
    std::string attr;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><r a=\"\xB8\"><text>" + kPrivet1251 + "</text></r>",
       "Привет", "ё"},
      {"<?xml version='1.0' encoding = 'CP1251' standalone='yes'?>\n<r><text>" + kPrivet1251 + "</text></r>",
       "Привет", ""},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><text>caf\xE9</text></r>", "café", ""},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><r><text>Привет</text></r>", "Привет", ""},
      {"<?xml version=\"1.0\"?><r><text>Привет</text></r>", "Привет", ""},
      {"\xEF\xBB\xBF<r><text>Привет</text></r>", "Привет", ""},
      // UTF-16 by its byte order mark: "<r><text>Ж</text></r>".
      {"\xFF\xFE<\0r\0>\0<\0t\0e\0x\0t\0>\0\x16\x04<\0/\0t\0e\0x\0t\0>\0<\0/\0r\0>\0"s, "Ж", ""},
      {"\xFE\xFF\0<\0r\0>\0<\0t\0e\0x\0t\0>\x04\x16\0<\0/\0t\0e\0x\0t\0>\0<\0/\0r\0>"s, "Ж", ""},
  };
  for (const Case& c : cases) {
    Doc got;
    Error err = DecodeElement(c.body, got);
    ASSERT_TRUE(err.ok()) << c.body << ": " << err.Text();
    EXPECT_EQ(got.Text, c.text) << c.body;
    EXPECT_EQ(got.Attr, c.attr) << c.body;
  }
}

TEST(Encoding, UnreadableEncodingsAreRefusedWithTheirName) {
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><r/>",
       "encoding \"x-no-such-encoding\" is not supported"},
      {"<?xml version=\"1.0\" encoding=\"CP1251//TRANSLIT\"?><r/>", "malformed encoding"},
      {"<?xml version=\"1.0\" encoding=\"windows-1251?><r/>", "malformed encoding"},
      {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r><text>caf\xE9</text></r>",
       "byte 53 of the body is not US-ASCII text"},
      // Undeclared, so UTF-8: windows-1251 bytes are not.
      {"<r><text>" + kPrivet1251 + "</text></r>", "byte 9 of the body is not UTF-8 text"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xB8\"/>", "is not UTF-8 text"},
      {"\xFF\xFE<\0r\0/\0>\0\x00"s, "ends inside a UTF-16LE character"},
  };
  for (const Case& c : cases) {
    Doc got;
    Error err = DecodeElement(c.body, got);
    ASSERT_FALSE(err.ok()) << c.body << " read as " << got.Text;
    EXPECT_NE(err.Text().find(c.error), std::string::npos) << c.body << ": " << err.Text();
  }
}

TEST(Characters, ReferencesToCharactersXmlAllowsAreRead) {
  Doc got;
  Error err = DecodeElement("<r a=\"&#9;&#x10FFFF;\"><text>&#65;&#x9;&#10;&#13;&#xD7FF;&#xE000;&#xFFFD;&#x10000;"
                            "&#0000065;</text></r>",
                            got);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_EQ(got.Text, "A\t\n\r\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80" "A");
  EXPECT_EQ(got.Attr, "\t\xF4\x8F\xBF\xBF");
  // In CDATA sections, comments and processing instructions "&#0;" is text.
  Doc literal;
  err = DecodeElement("<r><!-- &#0; --><?pi &#0;?><text><![CDATA[a&#0;b]]></text></r>", literal);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_EQ(literal.Text, "a&#0;b");
}

TEST(Characters, CharactersXmlDoesNotAllowAreRefused) {
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {"<r><text>before&#0;after</text></r>", "character reference &#0; at byte 15"},
      {"<r><text>&#x0;</text></r>", "&#x0;"},
      {"<r><text>&#00000000;</text></r>", "&#00000000;"},
      {"<r a=\"x&#0;y\"/>", "&#0;"},
      {"<r a='<!--'><text>&#1;</text></r>", "&#1;"},
      {"<r><text>&#8;</text></r>", "&#8;"},
      {"<r><text>&#x1B;[31m</text></r>", "&#x1B;"},
      {"<r><text>&#x7;</text></r>", "&#x7;"},
      {"<r><text>&#xD800;</text></r>", "&#xD800;"},
      {"<r><text>&#57343;</text></r>", "&#57343;"},
      {"<r><text>&#xFFFE;</text></r>", "&#xFFFE;"},
      {"<r><text>&#x110000;</text></r>", "&#x110000;"},
      {"<r><text>&#4294967296;</text></r>", "&#4294967296;"},
      {"<r><text>&#x100000000000000041;</text></r>", "&#x1000000000000..."},
      {"<r><text>raw\x01</text></r>", "character U+0001 at byte 12"},
      {"<r><text>raw\0nul</text></r>"s, "character U+0000 at byte 12"},
      {"<r><text><![CDATA[\x1B[31m]]></text></r>", "character U+001B"},
      {"<r><text>\xEF\xBF\xBE</text></r>", "character U+FFFE"},
      {"<r><text>\xED\xA0\x80</text></r>", "is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    Doc got;
    Error err = DecodeElement(c.body, got);
    ASSERT_FALSE(err.ok()) << c.body << " read as " << got.Text;
    EXPECT_NE(err.Text().find(c.error), std::string::npos) << c.body << ": " << err.Text();
  }
}

// Long runs of plain text are checked many bytes at a time: a refused
// character is found, and named by its own byte, at every place in and
// after such a run, and text around it that XML allows is read whole.
TEST(Characters, RefusedCharacterIsFoundAnywhereInALongRun) {
  const std::string head = "<r><text>";
  struct Case {
    std::string bad;
    size_t allowed;  // bytes of `bad` before the refused character
    std::string before_byte, after_byte;  // the error around the byte's number
  } cases[] = {
      {"\x01", 0, "character U+0001 at byte ", ""},
      {"\x7F\x1B", 1, "character U+001B at byte ", ""},  // DEL is allowed, ESC is not
      {"\xD0\x96\xEF\xBF\xBF", 2, "character U+FFFF at byte ", ""},
      {"\xC0\x80", 0, "byte ", " of the body is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    for (size_t before = 0; before < 40; ++before) {
      const std::string text = std::string(before, 'a') + "\t\xD0\x96" + std::string(before % 7, 'b');
      const std::string body = head + text + c.bad + std::string(33, 'c') + "</text></r>";
      Doc got;
      Error err = DecodeElement(body, got);
      ASSERT_FALSE(err.ok()) << before << " read as " << got.Text;
      const std::string at = std::to_string(head.size() + text.size() + c.allowed);
      EXPECT_NE(err.Text().find(c.before_byte + at + c.after_byte), std::string::npos) << before << ": " << err.Text();
    }
  }
  Doc good;
  const std::string text = std::string(37, 'a') + "\xD0\x96\t\x7F" + std::string(50, 'z');
  ASSERT_TRUE(DecodeElement(head + text + "</text></r>", good).ok());
  EXPECT_EQ(good.Text, text);
}

}  // namespace
}  // namespace vesk::xml
