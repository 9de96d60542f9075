// The sandbox's answer writer: markup in texts and attributes, and groups
// that leave nothing behind when they hold only zero values.
#include <gtest/gtest.h>

#include "sandbox/xml_out.h"

namespace vesk::sandbox {
namespace {

TEST(XmlOut, MarkupIsEscapedInTextsAndAttributes) {
  struct Case {
    std::string_view text, want;
  };
  // Each case escapes into an empty buffer, so the output is exactly the escaped text. Non-ASCII
  // letters pass through unchanged, only markup characters become entities, and "&&" gives two
  // separate "&amp;".
  for (const Case& c : {Case{"plain", "plain"}, Case{"", ""}, Case{"<a&b>", "&lt;a&amp;b&gt;"},
                        Case{"\"q\"", "&quot;q&quot;"}, Case{"Ёлки & палки", "Ёлки &amp; палки"},
                        Case{"&&", "&amp;&amp;"}}) {
    std::string out;
    AppendEscaped(out, c.text);
    EXPECT_EQ(out, c.want) << c.text;
  }
  std::string out;
  XmlOut w(out, TimeForm::kService);
  // The attribute value goes through the same escaping as the element text, so its quote and its
  // "<" also become entities.
  w.Element("dt:m", {{"class", "a\"<b"}}, "x&y");
  EXPECT_EQ(out, R"(<dt:m class="a&quot;&lt;b">x&amp;y</dt:m>)");
}

TEST(XmlOut, AGroupOfZeroValuesLeavesNothing) {
  // The buffer starts with "<r>" to show that the writer appends after text already there rather
  // than replacing it.
  std::string out = "<r>";
  XmlOut w(out, TimeForm::kService);
  {
    // This group holds only zero, false, empty and default values plus an inner group holding a
    // zero, so closing it writes nothing. One nonzero member, as in "dt:kept", makes its zero
    // siblings appear too.
    XmlOut::Group g(w, "dt:empty");
    w.Int("dt:year", 0);
    w.Flag("dt:flag", false);
    w.Text("dt:name", "");
    w.Time("dt:at", models::VeskTime());
    XmlOut::Group inner(w, "dt:inner");
    w.Number("dt:volume", 0);
  }
  {
    XmlOut::Group g(w, "dt:kept");
    w.Int("dt:year", 0);
    w.Int("dt:month", 3);
  }
  // Outside any group a zero value is still written.
  w.Int("dt:alone", 0);
  EXPECT_EQ(out, "<r><dt:kept><dt:year>0</dt:year><dt:month>3</dt:month></dt:kept><dt:alone>0</dt:alone>");
}

}  // namespace
}  // namespace vesk::sandbox
