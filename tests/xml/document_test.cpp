// What the parse accepts as a document and what it refuses, seen through
// the decoder: markup around and inside the root, references, attribute
// syntax, the matching of end tags, and what the parser lets through as
// written.
#include <gtest/gtest.h>

#include <string>

#include "xml/decode.h"
#include "xml/doc.h"

namespace vesk::xml {
namespace {

using testing::Doc;

// One body that must decode, with the Text and Attr it must yield.
struct Accepted {
  std::string body;
  std::string text;
  std::string attr;
};

// Decodes into Doc, whose Text comes from the text element and Attr from the root's attribute a.
void ExpectDecodes(const Accepted& c) {
  Doc got;
  Error err = DecodeElement(c.body, got);
  ASSERT_TRUE(err.ok()) << c.body << ": " << err.Text();
  EXPECT_EQ(got.Text, c.text) << c.body;
  EXPECT_EQ(got.Attr, c.attr) << c.body;
}

TEST(Document, AcceptsMarkupAroundAndInsideTheRoot) {
  // Cases cover a prolog and trailing comment, a byte order mark, a DOCTYPE whose internal subset
  // holds a quoted >, text split by a comment and a processing instruction and joined back as abc,
  // attribute values normalised (a literal tab and CRLF each become a space while &#10; stays a
  // newline), CDATA kept unescaped, line ends folded to \n, and prefixed names matched by their
  // local name.
  const Accepted cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a > b -->\n<r><text>x</text></r>\n<!-- end -->\n", "x", ""},
      {"\xEF\xBB\xBF<r><text>bom</text></r>", "bom", ""},
      {"<!DOCTYPE r [ <!ENTITY e \"a > b\"> ]>\n<r a='1'><text>t</text></r>", "t", "1"},
      {"<r><text>a<!-- <text>no</text> -->b<?pi <text>?>c</text></r>", "abc", ""},
      {"<r a = \"x &lt; y\"\n b='2'><text/></r>", "", "x < y"},
      {"<r a=\"tab\there&#10;ref\r\nend\"/>", "", "tab here\nref end"},
      {"<r><text>&#x1F600;&#65;&#x416;</text></r>", "\xF0\x9F\x98\x80" "AЖ", ""},
      {"<r><text>]]&gt; a > b</text><other x='&apos;'>&amp;</other ></r >", "]]> a > b", ""},
      {"<r><text><![CDATA[a&amp;\r\nb]]></text></r>", "a&amp;\nb", ""},
      {"<r><text>one\rtwo\r\n</text></r>", "one\ntwo\n", ""},
      {"<r:r xmlns:r='urn:r'><r:text>p</r:text></r:r>", "p", ""},
  };
  for (const Accepted& c : cases) ExpectDecodes(c);
}

// The parser checks structure, not every rule of XML: these bodies decode,
// with what it does not recognise kept as written.
TEST(Document, ParserLeavesAloneWhatItDoesNotCheck) {
  // Undefined entities, a lone ampersand and a malformed reference stay as written; a repeated
  // attribute keeps its last value; text before the root and everything after the first root
  // element are ignored.
  const Accepted cases[] = {
      {"<r><text>&nbsp;</text></r>", "&nbsp;", ""},
      {"<r><text>a & b</text></r>", "a & b", ""},
      {"<r><text>&#12a;</text></r>", "&#12a;", ""},
      {"<r a=\"&bogus; <\"/>", "", "&bogus; <"},
      {"<r a='1' a='2'/>", "", "2"},
      {"text <r><text>root</text></r>", "root", ""},
      {"<r><text>first</text></r>trailing", "first", ""},
      {"<r><text>first</text></r><r><text>second</text></r>", "first", ""},
  };
  for (const Accepted& c : cases) ExpectDecodes(c);
}

TEST(Document, RefusesDocumentsThatAreNotWellFormed) {
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {"<r><a></b></r>", "xml: Start-end tags mismatch at offset 8"},
      {"<r><ab></a></r>", "Start-end tags mismatch"},
      {"<r><a></abc></r>", "Start-end tags mismatch"},
      {"<r><text>open", "Start-end tags mismatch"},
      {"<r><text>x</text>", "Start-end tags mismatch"},
      {"<r><!-- open </r>", "Error parsing comment"},
      {"<r><![CDATA[ open </r>", "Error parsing CDATA section"},
      {"<r><? open </r>", "Error parsing document declaration/processing instruction"},
      {"<r><!DOCTYPE r></r>", "Error parsing document type declaration"},
      {"<!DOCTYPE r [ <r/>", "Error parsing document type declaration"},
      {"<r a=1/>", "Error parsing element attribute at offset 5"},
      {"<r a=\"1\"b=\"2\"/>", "Error parsing element attribute"},
      {"<r a/>", "Error parsing element attribute"},
      {"<r a=\"1/>", "Error parsing element attribute"},
      {"<r><1a/></r>", "Could not determine tag type"},
      {"< r/>", "Could not determine tag type"},
      {"<r", "Error parsing start element tag"},
      {"<r></r", "Error parsing end element tag"},
      {"Service Unavailable", "No document element found"},
  };
  // Each body must fail with the case's fragment in its error text; offsets count bytes from the
  // start, e.g. offset 8 in <r><a></b></r> is the b of the wrong end tag and offset 5 in <r a=1/>
  // is the unquoted value.
  for (const Case& c : cases) {
    Doc got;
    Error err = DecodeElement(c.body, got);
    ASSERT_FALSE(err.ok()) << c.body;
    EXPECT_NE(err.Text().find(c.error), std::string::npos) << c.body << ": " << err.Text();
  }
}

}  // namespace
}  // namespace vesk::xml
