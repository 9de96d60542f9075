// The annotation grammar and writing rules on small test-only records:
// namespaces, attributes, text content, character data, comments, raw XML,
// element naming, embedding and the numbers of every width.
#include <complex>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "nxml/golden_cases.h"
#include "nxml/nxml.h"

namespace vesk::nxml::rulecases {

struct Flags {
  std::string Id;
  std::optional<std::vector<int32_t>> Tags;
  std::string Unset;
  std::string Named;
  std::string Text;
  std::string Hidden;
  std::string Odd;
  std::string Any;
  std::string Plain;
};
constexpr auto describe(meta::Tag<Flags>) {
  using T = Flags;
  return meta::record<T>("Flags", meta::xmlname("urn:r vd:flags"), meta::field("Id", &T::Id, "", "id,attr"),
                         meta::field("Tags", &T::Tags, "", "tag,attr"),
                         meta::field("Unset", &T::Unset, "", "unset,attr,omitempty"),
                         meta::field("Named", &T::Named, "", ",attr"), meta::field("Text", &T::Text, "", ",chardata"),
                         meta::field("Hidden", &T::Hidden, "", "-"), meta::field("Odd", &T::Odd, "", "vd:odd,foo"),
                         meta::field("Any", &T::Any, "", "vd:any,any"), meta::field("Plain", &T::Plain));
}

struct Raw {
  std::string Note;
  std::string Data;
  std::optional<std::vector<uint8_t>> Inner;
  std::string Item;
};
constexpr auto describe(meta::Tag<Raw>) {
  using T = Raw;
  return meta::record<T>("Raw", meta::field("Note", &T::Note, "", ",comment"),
                         meta::field("Data", &T::Data, "", ",cdata"), meta::field("Inner", &T::Inner, "", ",innerxml"),
                         meta::field("Item", &T::Item, "", "a>b"));
}

struct CommentOnly {
  std::string Note;
};
constexpr auto describe(meta::Tag<CommentOnly>) {
  return meta::record<CommentOnly>("CommentOnly", meta::field("Note", &CommentOnly::Note, "", ",comment"));
}

struct Numbers {
  int8_t I8 = 0;
  int64_t I64 = 0;
  uint8_t U8 = 0;
  uint64_t U64 = 0;
  double F64 = 0;
  float F32 = 0;
  std::optional<std::vector<uint8_t>> Bytes;
};
constexpr auto describe(meta::Tag<Numbers>) {
  using T = Numbers;
  return meta::record<T>("Numbers", meta::field("I8", &T::I8), meta::field("I64", &T::I64),
                         meta::field("U8", &T::U8), meta::field("U64", &T::U64), meta::field("F64", &T::F64),
                         meta::field("F32", &T::F32), meta::field("Bytes", &T::Bytes));
}

// A record naming itself; fields of its type take that name.
struct Named {
  std::string V;
};
constexpr auto describe(meta::Tag<Named>) {
  return meta::record<Named>("Named", meta::xmlname("vd:named"), meta::field("V", &Named::V, "", ",chardata"));
}

struct Holder {
  Named One;
  std::optional<std::vector<Named>> Many;
};
constexpr auto describe(meta::Tag<Holder>) {
  using T = Holder;
  return meta::record<T>("Holder", meta::field("One", &T::One, "", ",omitempty"),
                         meta::field("Many", &T::Many, "", "vd:many"));
}

// Embedding: the inner fields stand at the embedding's place; an outer field
// with the same name wins over the deeper one, declared before it or after;
// the embedded XMLName names the outer record.
struct Inner : Named {
  std::string Shadowed;
  std::string Early;
  std::string Kept;
};
constexpr auto describe(meta::Tag<Inner>) {
  using T = Inner;
  return meta::record<T>("Inner", meta::embed<T, Named>("Named"), meta::field("Shadowed", &T::Shadowed, "", "vd:x"),
                         meta::field("Early", &T::Early, "", "vd:first"), meta::field("Kept", &T::Kept, "", "vd:kept"));
}

struct Outer : Inner {
  std::string First;
  std::string Shadowing;
};
constexpr auto describe(meta::Tag<Outer>) {
  using T = Outer;
  return meta::record<T>("Outer", meta::field("First", &T::First, "", "vd:first"), meta::embed<T, Inner>("Inner"),
                         meta::field("Shadowing", &T::Shadowing, "", "vd:x"));
}

namespace {

using testing::Case;
using testing::Compact;
using testing::Indented;

class WritingRules : public ::testing::TestWithParam<Case> {};

TEST_P(WritingRules, WritesExactly) { testing::ExpectWritten(GetParam()); }

std::optional<std::vector<uint8_t>> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

Flags FlagsValue() {
  Flags f;
  f.Id = "a\"b";
  f.Tags = std::vector<int32_t>{1, -2};
  f.Named = "n";
  f.Text = "t<";
  f.Hidden = "never";
  f.Odd = "o";
  f.Any = "y";
  return f;
}

Numbers Extremes() {
  Numbers n;
  n.I8 = -128;
  n.I64 = std::numeric_limits<int64_t>::min();
  n.U8 = 255;
  n.U64 = std::numeric_limits<uint64_t>::max();
  n.F64 = 0.1;
  n.F32 = 0.1f;
  n.Bytes = Bytes("b&");
  return n;
}

Outer Layered() {
  Outer o;
  o.V = "self";
  o.First = "1";
  o.Shadowed = "lost";
  o.Early = "lost too";
  o.Kept = "k";
  o.Shadowing = "won";
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, WritingRules,
    ::testing::Values(
        // Attributes in field order, one per list entry, "omitempty" ones left
        // out when empty, an empty name part meaning the field's name; the
        // namespace of the record's name as xmlns; unknown flags ignored, "any"
        // changes nothing; "-" never written; an untagged field named after itself.
        Case{"AttributesTextAndNames", Compact(FlagsValue()),
             "<vd:flags xmlns=\"urn:r\" id=\"a&#34;b\" tag=\"1\" tag=\"-2\" Named=\"n\">t&lt;<vd:odd>o</vd:odd>"
             "<vd:any>y</vd:any><Plain></Plain></vd:flags>"},
        Case{"CommentCDataAndRawXML", Compact(Raw{"see-", "x]]>y", Bytes("<r a=\"1\"/>"), "i"}),
             "<Raw><!--see- --><![CDATA[x]]]]><![CDATA[>y]]><r a=\"1\"/><a><b>i</b></a></Raw>"},
        Case{"EmptyCommentAndCDataWriteNothing", Compact(Raw{"", "", {}, "i"}), "<Raw><a><b>i</b></a></Raw>"},
        // A comment or text content closes the open chain elements before it.
        Case{"CommentOnItsOwnLineClosingTheChain", Indented(Raw{"c", "", {}, "i"}),
             "<Raw>\n  <!--c-->\n  <a>\n    <b>i</b>\n  </a>\n</Raw>"},
        Case{"ElementHoldingOnlyACommentEndsOnItsOwnLine", Indented(CommentOnly{"c"}),
             "<CommentOnly>\n  <!--c-->\n</CommentOnly>"},
        Case{"NumbersOfEveryWidthAndBytesAsText", Compact(Extremes()),
             "<Numbers><I8>-128</I8><I64>-9223372036854775808</I64><U8>255</U8><U64>18446744073709551615</U64>"
             "<F64>0.1</F64><F32>0.1</F32><Bytes>b&amp;</Bytes></Numbers>"},
        Case{"TimeWithFractionAtZeroOffset",
             [] { return MarshalIndent(models::VeskTime::Date(2020, 3, 5, 14, 7, 9, 750000000, 0), "", ""); },
             "<VeskTime>2020-03-05T14:07:09.75Z</VeskTime>"},
        // A record's XMLName names it wherever it is written, list entries too.
        Case{"TypeNamesItsElements", Compact(Holder{{"one"}, std::vector<Named>{{"a"}, {"b"}}}),
             "<Holder><vd:named>one</vd:named><vd:named>a</vd:named><vd:named>b</vd:named></Holder>"},
        Case{"EmbeddedFieldsInPlaceShallowerWins", Compact(Layered()),
             "<vd:named><vd:first>1</vd:first>self<vd:kept>k</vd:kept><vd:x>won</vd:x></vd:named>"},
        Case{"TopLevelTextNamedAfterItsType", [] { return MarshalIndent(std::string("x"), "", ""); },
             "<string>x</string>"},
        Case{"NothingToIndentWithoutPrefixAndIndent", Compact(Holder{{"one"}, {}}),
             "<Holder><vd:named>one</vd:named></Holder>"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::nxml::rulecases
