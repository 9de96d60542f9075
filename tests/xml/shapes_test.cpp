// How element paths, lists, repeated elements, embedded records and field
// names without an XML name fill a record.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "models/blocks.h"
#include "models/vetdocument.h"
#include "xml/compare.h"
#include "xml/decode.h"

namespace vesk::xml {
namespace {

using testing::ExpectSame;

// Two strings read from the child elements a and b. The tests reuse it as a list entry and as a
// plain record field.
struct Pair {
  std::string A;
  std::string B;
};
constexpr auto describe(meta::Tag<Pair>) {
  return meta::record<Pair>("Pair", meta::field("A", &Pair::A, "a"), meta::field("B", &Pair::B, "b"));
}

// Each list member stays nullopt until a matching element appears, so an absent list can be told
// apart from an empty one.
struct Shapes {
  std::optional<std::vector<Pair>> Items;       // one per <item>
  std::optional<std::vector<Pair>> Points;      // one per <point> inside any <route>
  std::optional<std::vector<std::string>> Ids;  // one per <id>
  Pair One;                                     // merged from every <one>
  std::string OneA;                             // the same elements, seen by another field
  std::string DeepA;                            // <deep><one><a>
};
constexpr auto describe(meta::Tag<Shapes>) {
  using T = Shapes;
  // A '>' in a tag is a path of child elements below the root. "one" and "one>a" name the same
  // elements, and each field fills from them on its own.
  return meta::record<T>("Shapes", meta::field("Items", &T::Items, "item"),
                         meta::field("Points", &T::Points, "route>point,omitempty"), meta::field("Ids", &T::Ids, "id"),
                         meta::field("One", &T::One, "one"), meta::field("OneA", &T::OneA, "one>a"),
                         meta::field("DeepA", &T::DeepA, "deep>one>a"));
}

// Wraps the fragment in a root <r>, so paths start at the fragment's top elements. On a failure
// the test is marked failed, but the partly filled record is still returned.
Shapes Decode(const std::string& inner) {
  Shapes got;
  Error err = DecodeElement("<r>" + inner + "</r>", got);
  EXPECT_TRUE(err.ok()) << inner << ": " << err.Text();
  return got;
}

TEST(Shapes, ListsStayAbsentWithoutMatchingElements) {
  // Here nothing matches: <route> holds no <point>, <item> sits below <other> rather than the
  // root, and <items> is another name.
  const Shapes none = Decode("<route/><route><a>1</a></route><other><item/></other><items/>");
  EXPECT_FALSE(none.Items.has_value());
  EXPECT_FALSE(none.Points.has_value());
  EXPECT_FALSE(none.Ids.has_value());

  // An empty element still adds an entry: <item/> gives a Pair of two empty strings, and <id/>
  // gives "".
  const Shapes empty_elements = Decode("<item/><id/><route><point/></route>");
  ASSERT_TRUE(empty_elements.Items.has_value());
  ASSERT_EQ(empty_elements.Items->size(), 1u);
  ASSERT_TRUE(empty_elements.Ids.has_value());
  EXPECT_EQ(*empty_elements.Ids, std::vector<std::string>{""});
  ASSERT_TRUE(empty_elements.Points.has_value());
  EXPECT_EQ(empty_elements.Points->size(), 1u);
}

TEST(Shapes, ListsGainOneEntryPerElementInDocumentOrder) {
  // Items and ids interleave, yet each list keeps its own order. The points of both routes join
  // one list, while the point under <noise> is skipped because it has no <route> parent.
  const Shapes got = Decode(R"(
      <item><a>1</a></item><id>x</id><item><b>2</b></item><id>y</id>
      <route><point><a>p1</a></point><point><a>p2</a></point></route>
      <noise><point><a>not in a route</a></point></noise>
      <route><point><a>p3</a></point></route>)");
  Shapes want;
  want.Items = {{{"1", ""}, {"", "2"}}};
  want.Ids = {{"x", "y"}};
  want.Points = {{{"p1", ""}, {"p2", ""}, {"p3", ""}}};
  ExpectSame(want, got, "Shapes");
}

TEST(Shapes, RepeatedElementOfAPlainFieldIsDecodedAgain) {
  // A non-list field decodes every <one> into the same Pair, and each element sets only the
  // children it contains. A comes from the first element, B ends as "3" from the second, and the
  // empty third changes nothing.
  const Shapes got = Decode("<one><a>1</a><b>2</b></one><one><b>3</b></one><one/>");
  EXPECT_EQ(got.One.A, "1");
  EXPECT_EQ(got.One.B, "3");
  EXPECT_EQ(got.OneA, "1");
}

TEST(Shapes, FieldsSharingPathsAndElements) {
  // Paths are anchored at the root's children, so <deep><one><a> fills only DeepA, while the
  // top-level <one> fills both OneA and One.
  const Shapes got = Decode("<deep><one><a>deep</a></one></deep><one><a>top</a></one>");
  EXPECT_EQ(got.DeepA, "deep");
  EXPECT_EQ(got.OneA, "top");
  EXPECT_EQ(got.One.A, "top");
}

struct Answer {
  std::string X;
  std::string Y;
  Pair First;
};
// These paths begin at "Body" and are meant for DecodeEnvelope.
constexpr auto describe(meta::Tag<Answer>) {
  using T = Answer;
  return meta::record<T>("Answer", meta::field("X", &T::X, "Body>resp>x"), meta::field("Y", &T::Y, "Body>resp>y"),
                         meta::field("First", &T::First, "Body>other"));
}

TEST(Shapes, EnvelopePathsStartBelowTheRoot) {
  Answer got;
  // Paths start below the envelope: the <x> in the Header and the <x> directly under the Envelope
  // leave X alone. Prefixes e:, p: and q: do not affect matching by local name.
  Error err = DecodeEnvelope(R"(<e:Envelope xmlns:e="urn:e"><e:Header><x>header</x></e:Header>
      <e:Body><p:resp xmlns:p="urn:p"><p:x>1</p:x><q:y xmlns:q="urn:q">2</q:y></p:resp><other><a>3</a></other></e:Body>
      <x>root child</x></e:Envelope>)",
                             got);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_EQ(got.X, "1");
  EXPECT_EQ(got.Y, "2");
  EXPECT_EQ(got.First.A, "3");
}

TEST(Shapes, EmbeddedFieldsStandInTheOuterRecord) {
  models::StockEntry got;
  // The embedded record's uuid and guid are matched directly under <stockEntry>, so the nested
  // <UUIDGUID><uuid> does not change UUID.
  Error err = DecodeElement("<stockEntry><uuid>u</uuid><guid>g</guid><UUIDGUID><uuid>nested</uuid></UUIDGUID></stockEntry>",
                            got);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_EQ(got.UUID, "u");
  EXPECT_EQ(got.GUID, "g");
}

TEST(Shapes, FieldWithoutXmlNameMatchesItsExactName) {
  models::VetDocument got;
  // LocalStatus matches an element of exactly that name. The element applicationID differs in case
  // from ApplicationID, so that field stays empty.
  Error err = DecodeElement(
      "<vetDocument><LocalStatus>INCOMING</LocalStatus><applicationID>no</applicationID><uuid>u</uuid></vetDocument>",
      got);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_EQ(got.LocalStatus, "INCOMING");
  EXPECT_EQ(got.ApplicationID, "");
  EXPECT_EQ(got.UUID, "u");
}

TEST(Shapes, ProductMarksTakeAttributeAndText) {
  models::Package got;
  // Each productMarks element adds one entry of its class attribute and its own text. CDATA is
  // joined in, the prefixed dt:class still counts, a missing class gives "", the text of the <sub>
  // child is left out, and class2 is ignored.
  Error err = DecodeElement(R"(<dt:package xmlns:dt="urn:dt">
      <dt:productMarks class="BN">П-1 <![CDATA[&2]]></dt:productMarks>
      <dt:productMarks>no class</dt:productMarks>
      <dt:productMarks dt:class="EAN13"/>
      <dt:productMarks class="x" class2="y">a<sub>hidden</sub>b</dt:productMarks>
    </dt:package>)",
                            got);
  ASSERT_TRUE(err.ok()) << err.Text();
  models::Package want;
  want.ProductMarks = {{{"BN", "П-1 &2"}, {"", "no class"}, {"EAN13", ""}, {"x", "ab"}}};
  ExpectSame(want, got, "Package");
}

}  // namespace
}  // namespace vesk::xml
