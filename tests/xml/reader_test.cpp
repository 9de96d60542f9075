// What the reader accepts as a document and what it refuses, seen through
// the decoder: markup around and inside the root, references, attribute
// syntax and the matching of end tags.
#include <gtest/gtest.h>

#include <string>

#include "xml/decode.h"

namespace vesk::xml {
namespace {

// Decoding target for every case: Text comes from a child element named text, and the ",attr"
// suffix on "a" binds Attr to the root's attribute a, as the rows with a='1' show.
struct Doc {
  std::string Text;
  std::string Attr;
};
constexpr auto describe(meta::Tag<Doc>) {
  return meta::record<Doc>("Doc", meta::field("Text", &Doc::Text, "text"), meta::field("Attr", &Doc::Attr, "a,attr"));
}

// Each row is a document and the Text and Attr it must yield. The rows show that comments and
// processing instructions inside text split it without adding anything ("a", "b" and "c" give
// "abc"), that CDATA keeps &amp; literally while \r\n becomes \n, that in attribute values a tab
// and \r\n each become one space while &#10; stays a newline, and that prefixed names match by
// local name.
TEST(Reader, AcceptsMarkupAroundAndInsideTheRoot) {
  struct Case {
    std::string body;
    std::string text;
    std::string attr;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a > b -->\n<r><text>x</text></r>\n<!-- end -->\n", "x", ""},
      {"\xEF\xBB\xBF<r><text>bom</text></r>", "bom", ""},
      {"<!DOCTYPE r [ <!ENTITY e \"a > b\"> ]>\n<r a='1'><text>t</text></r>", "t", "1"},
      {"<r><text>a<!-- <text>no</text> -->b<?pi <text>?>c</text></r>", "abc", ""},
      {"<r a = \"x &lt; y\"\n b='2'><text/></r>", "", "x < y"},
      {"<r a=\"tab\there&#10;ref\r\nend\"/>", "", "tab here\nref end"},
      {"<r><text>&#x1F600;&#65;&#x416;</text></r>", "\xF0\x9F\x98\x80" "AЖ", ""},
      {"<r><text>]]&gt; a > b</text><other x='&apos;'>&amp;</other ></r >", "]]> a > b", ""},
      {"<r><text><![CDATA[a&amp;\r\nb]]></text></r>", "a&amp;\nb", ""},
      {"<r:r xmlns:r='urn:r'><r:text>p</r:text></r:r>", "p", ""},
  };
  for (const Case& c : cases) {
    // A fresh Doc per row, so values left by an earlier row cannot satisfy a later one.
    Doc got;
    Error err = DecodeElement(c.body, got);
    ASSERT_TRUE(err.ok()) << c.body << ": " << err.Text();
    EXPECT_EQ(got.Text, c.text) << c.body;
    EXPECT_EQ(got.Attr, c.attr) << c.body;
  }
}

// Each expected error is matched as a substring, so a row may give the full message with its byte
// offset or just the phrase. Offsets count from zero: in "<r><a></b></r>" the end tag starts at 6,
// and in "<r/><r/>" the second root starts at 4.
TEST(Reader, RefusesDocumentsThatAreNotWellFormed) {
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {"<r><a></b></r>", "xml: end tag </b> does not match <a> at offset 6"},
      {"<r><ab></a></r>", "end tag </a> does not match <ab>"},
      {"<r><a></abc></r>", "end tag </abc> does not match <a>"},
      {"<r><text>open", "xml: end of input inside <text>"},
      {"<r><text>x</text>", "end of input inside <r>"},
      {"<r><!-- open </r>", "comment is not closed"},
      {"<r><![CDATA[ open </r>", "CDATA section is not closed"},
      {"<r><? open </r>", "processing instruction is not closed"},
      {"<r><!DOCTYPE r></r>", "unexpected markup"},
      {"<r>&nbsp;</r>", "invalid reference at offset 3"},
      {"<r>a & b</r>", "invalid reference"},
      {"<r>&#0;</r>", "invalid reference"},
      {"<r>&#xD800;</r>", "invalid reference"},
      {"<r>&#x110000;</r>", "invalid reference"},
      {"<r>&#12a;</r>", "invalid reference"},
      {"<r a=\"&bogus;\"/>", "invalid reference"},
      {"<r a=\"<\"/>", "'<' in an attribute value"},
      {"<r a=1/>", "attribute value is not quoted"},
      {"<r a=\"1\"b=\"2\"/>", "malformed attribute"},
      {"<r a/>", "malformed attribute"},
      {"<r a=\"1/>", "attribute value is not closed"},
      {"<r><1a/></r>", "invalid element name"},
      {"< r/>", "invalid element name"},
      {"<r", "start tag is not closed"},
      {"<r></r", "malformed end tag"},
      {"text <r/>", "text before the root element at offset 0"},
      {"<r/><r/>", "content after the root element at offset 4"},
      {"<r/>trailing", "content after the root element"},
      {"<!DOCTYPE r [ <r/>", "document type declaration is not closed"},
  };
  for (const Case& c : cases) {
    Doc got;
    Error err = DecodeElement(c.body, got);
    ASSERT_FALSE(err.ok()) << c.body;
    EXPECT_NE(err.Text().find(c.error), std::string::npos) << c.body << ": " << err.Text();
  }
}

}  // namespace
}  // namespace vesk::xml
