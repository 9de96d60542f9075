// Every error the writer reports, each from a test-only record with a bad
// annotation, a collision or a value that has no XML form. An error gives no text.
#include <complex>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "nxml/nxml.h"
#include "nxml/printer.h"

namespace vesk::nxml::errorcases {

// One text field under the given annotation; the record is named Bad<N>.
template <int N>
struct Bad {
  std::string A;
};

// Entry N is the annotation of Bad<N>'s only field. The order must match kBadNames and the Bad<N>
// rows of the error table, whose expected texts quote these strings.
inline constexpr std::string_view kBadTags[] = {
    "a,attr,chardata",      // two mode flags
    "a,chardata",           // a mode flag other than attr with a name
    ",comment,omitempty",   // omitempty on a comment
    "urn:x ,attr",          // namespace without name
    "a>",                   // trailing '>'
    "a>b,attr",             // chain on an attribute
    "a>>b",                 // an empty element name inside the chain
    "x\"y\t,cdata",         // quoted with escapes in the error text
};
// Indexed by the same N; the name shows up in each error text as "of type BadN".
inline constexpr std::string_view kBadNames[] = {"Bad0", "Bad1", "Bad2", "Bad3", "Bad4", "Bad5", "Bad6", "Bad7"};
template <int N>
constexpr auto describe(meta::Tag<Bad<N>>) {
  // Builds the one-field record for Bad<N>. Both arrays hold eight entries, so only N from 0 to 7
  // can be described.
  return meta::record<Bad<N>>(kBadNames[N], meta::field("A", &Bad<N>::A, "", kBadTags[N]));
}

struct BadRoot {
  std::string A;
};
constexpr auto describe(meta::Tag<BadRoot>) {
  // The attr flag on the record's own XML name is rejected, and the error reports it as field
  // XMLName.
  return meta::record<BadRoot>("BadRoot", meta::xmlname("root,attr"), meta::field("A", &BadRoot::A));
}

struct Named {
  std::string V;
};
constexpr auto describe(meta::Tag<Named>) {
  // Named carries its own XML name "vd:named"; Renamed and TextOfRecord rely on this.
  return meta::record<Named>("Named", meta::xmlname("vd:named"), meta::field("V", &Named::V, "", ",chardata"));
}

struct Renamed {
  Named N;
};
constexpr auto describe(meta::Tag<Renamed>) {
  // Annotating the field with "vd:other" clashes with the name the Named type already fixes for
  // itself. The error cites both names.
  return meta::record<Renamed>("Renamed", meta::field("N", &Renamed::N, "", "vd:other"));
}

struct Twice {
  std::string A;
  std::string B;
};
constexpr auto describe(meta::Tag<Twice>) {
  // Two fields with the same leaf name at the same depth are a collision.
  return meta::record<Twice>("Twice", meta::field("A", &Twice::A, "", "a"), meta::field("B", &Twice::B, "", "a"));
}

// A name standing where another field has a parent.
struct NameOnParent {
  std::string A;
  std::string B;
};
constexpr auto describe(meta::Tag<NameOnParent>) {
  using T = NameOnParent;
  // A's chain "a>b" makes "a" a parent element, while B wants "a" as its own element. The error
  // cites the two tags.
  return meta::record<T>("NameOnParent", meta::field("A", &T::A, "", "a>b"), meta::field("B", &T::B, "", "a"));
}

struct Left {
  std::string X;
};
constexpr auto describe(meta::Tag<Left>) { return meta::record<Left>("Left", meta::field("X", &Left::X, "", "x")); }
struct Right {
  std::string Y;
};
constexpr auto describe(meta::Tag<Right>) {
  return meta::record<Right>("Right", meta::field("Y", &Right::Y, "", "x"));
}
struct Both : Left, Right {};
constexpr auto describe(meta::Tag<Both>) {
  // Left and Right each contribute a field named "x", and embedding both puts them at the same
  // depth in Both. That is a collision, though neither record fails alone.
  return meta::record<Both>("Both", meta::embed<Both, Left>("Left"), meta::embed<Both, Right>("Right"));
}

struct WithMap {
  std::optional<std::map<std::string, int32_t>> Counts;
};
constexpr auto describe(meta::Tag<WithMap>) {
  // No annotation and no omitempty: even the default, absent optional fails, because the map type
  // itself has no XML form.
  return meta::record<WithMap>("WithMap", meta::field("Counts", &WithMap::Counts));
}

struct OptionalMap {
  std::optional<std::map<std::string, int32_t>> Counts;
};
constexpr auto describe(meta::Tag<OptionalMap>) {
  // Under omitempty an empty map is left out and writes fine, as shown further below. A map with
  // entries still fails with the unsupported-type error.
  return meta::record<OptionalMap>("OptionalMap", meta::field("Counts", &OptionalMap::Counts, "", "c,omitempty"));
}

struct WithComplex {
  std::complex<double> Z;
};
constexpr auto describe(meta::Tag<WithComplex>) {
  // A complex number has no attribute form; the error names it complex128.
  return meta::record<WithComplex>("WithComplex", meta::field("Z", &WithComplex::Z, "", "z,attr"));
}

struct Anonymous {
  std::string Name;
  std::optional<std::vector<int32_t>> Sizes;
};
constexpr auto describe(meta::Tag<Anonymous>) {
  using T = Anonymous;
  // The record's name is empty, so a top-level write has no element name. The error spells the
  // type out as an anonymous struct.
  return meta::record<T>("", meta::field("Name", &T::Name), meta::field("Sizes", &T::Sizes));
}

struct TextOfRecord {
  Named N;
};
constexpr auto describe(meta::Tag<TextOfRecord>) {
  // chardata requires a text-like field, so a record under it is reported by its type name, Named.
  return meta::record<TextOfRecord>("TextOfRecord", meta::field("N", &TextOfRecord::N, "", ",chardata"));
}

struct Dashes {
  std::string Note;
};
constexpr auto describe(meta::Tag<Dashes>) {
  // Comment text containing "--" is rejected when written; the test passes "a--b".
  return meta::record<Dashes>("Dashes", meta::field("Note", &Dashes::Note, "", ",comment"));
}

struct NumberComment {
  int32_t Note = 0;
};
constexpr auto describe(meta::Tag<NumberComment>) {
  // A comment field must hold text; an int32 is reported as a bad type for the comment field.
  return meta::record<NumberComment>("NumberComment", meta::field("Note", &NumberComment::Note, "", ",comment"));
}

struct InnerNumber {
  int32_t Raw = 0;
};
constexpr auto describe(meta::Tag<InnerNumber>) {
  // innerxml of a number fails with the unsupported-type error, not the comment-style message.
  return meta::record<InnerNumber>("InnerNumber", meta::field("Raw", &InnerNumber::Raw, "", ",innerxml"));
}

namespace {

// One table row: name is the test name and what PrintTo shows, write produces the result, and
// error is the exact expected text.
struct Case {
  const char* name;
  std::function<Result<std::string>()> write;
  std::string error;
};

// Lets gtest print a failing parameter by its name instead of by the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WriterErrors : public ::testing::TestWithParam<Case> {};

// Each case must fail, match its error text exactly, and leave an empty string as the value beside
// the error.
TEST_P(WriterErrors, ReportsTheErrorAndNoText) {
  Result<std::string> out = GetParam().write();
  // If the write unexpectedly succeeds, the produced text is printed with the failure.
  ASSERT_FALSE(out.ok()) << *out;
  EXPECT_EQ(out.error().Text(), GetParam().error);
  EXPECT_EQ(*out, "");
}

template <class T>
std::function<Result<std::string>()> Write(T v) {
  // The lambda holds its own copy of v, so the table rows outlive the temporaries they were built
  // from.
  return [v] { return MarshalIndent(v, "", "  "); };
}

// The name generator uses Case::name, so every name in the table must be unique and a valid gtest
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Table, WriterErrors,
    ::testing::Values(
        Case{"TwoModeFlags", Write(Bad<0>{}), R"(xml: invalid tag in field A of type Bad0: "a,attr,chardata")"},
        Case{"ModeFlagWithName", Write(Bad<1>{}), R"(xml: invalid tag in field A of type Bad1: "a,chardata")"},
        Case{"OmitemptyOnComment", Write(Bad<2>{}),
             R"(xml: invalid tag in field A of type Bad2: ",comment,omitempty")"},
        Case{"ModeFlagOnXMLName", Write(BadRoot{}), R"(xml: invalid tag in field XMLName of type BadRoot: "root,attr")"},
        Case{"NamespaceWithoutName", Write(Bad<3>{}),
             R"(xml: namespace without name in field A of type Bad3: "urn:x ,attr")"},
        Case{"TrailingChain", Write(Bad<4>{}), "xml: trailing '>' in field A of type Bad4"},
        Case{"ChainOnAttribute", Write(Bad<5>{}), "xml: a>b chain not valid with attr flag"},
        Case{"EmptyNameInChain", Write(Bad<6>{}), "xml: start tag with no name"},
        Case{"AnnotationQuotedWithEscapes", Write(Bad<7>{}),
             R"(xml: invalid tag in field A of type Bad7: "x\"y\t,cdata")"},
        Case{"NameAgainstTypesXMLName", Write(Renamed{}),
             R"(xml: name "vd:other" in tag of Renamed.N conflicts with name "vd:named" in Named.XMLName)"},
        Case{"SameNameSameDepth", Write(Twice{}), R"(Twice field "A" with tag "a" conflicts with field "B" with tag "a")"},
        Case{"NameOnAnotherFieldsParent", Write(NameOnParent{}),
             R"(NameOnParent field "A" with tag "a>b" conflicts with field "B" with tag "a")"},
        Case{"EmbeddedOnSameDepth", Write(Both{}), R"(Both field "X" with tag "x" conflicts with field "Y" with tag "x")"},
        Case{"Map", Write(WithMap{}), "xml: unsupported type: map[string]int32"},
        Case{"SetMapUnderOmitempty", Write(OptionalMap{std::map<std::string, int32_t>{{"a", 1}}}),
             "xml: unsupported type: map[string]int32"},
        Case{"ComplexAttribute", Write(WithComplex{}), "xml: unsupported type: complex128"},
        Case{"RawXMLOfANumber", Write(InnerNumber{}), "xml: unsupported type: int32"},
        Case{"RecordAsText", Write(TextOfRecord{}), "xml: unsupported type: Named"},
        Case{"UnnamedTopLevelRecord", Write(Anonymous{}), "xml: unsupported type: struct { Name string; Sizes []int32 }"},
        Case{"CommentWithDoubleHyphen", Write(Dashes{"a--b"}), R"(xml: comments must not contain "--")"},
        Case{"CommentOfANumber", Write(NumberComment{}), "xml: bad type for comment field of NumberComment"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(WriterErrors, EmptyMapUnderOmitemptyIsLeftOut) {
  // The empty map under omitempty writes nothing at all. No unsupported-type error is raised, and
  // only the bare root element remains with no indentation.
  Result<std::string> out = MarshalIndent(OptionalMap{std::map<std::string, int32_t>{}}, "", "");
  ASSERT_TRUE(out.ok()) << out.error().Text();
  EXPECT_EQ(*out, "<OptionalMap></OptionalMap>");
}

// The end-tag checks guard the token level itself; records cannot reach them.
TEST(PrinterErrors, EndTagsMustCloseTheInnermostElement) {
  using detail::Name;
  // One interaction with a Printer, the description shown on failure, and the exact error expected
  // from its last call.
  struct Step {
    const char* what;
    std::function<Error(detail::Printer&)> run;
    std::string error;
  };
  // Each run returns the Error of its last call. The two-step runs check inside the lambda that
  // the opening Start succeeded, so the failure really comes from End.
  const Step steps[] = {
      {"start without name", [](detail::Printer& p) { return p.Start(Name{"urn:a", ""}, {}); },
       "xml: start tag with no name"},
      {"end without name", [](detail::Printer& p) { return p.End(Name{}); }, "xml: end tag with no name"},
      {"end without start", [](detail::Printer& p) { return p.End(Name{{}, "a"}); }, "xml: end tag </a> without start tag"},
      {"other name",
       [](detail::Printer& p) {
         EXPECT_TRUE(p.Start(Name{{}, "a"}, {}).ok());
         return p.End(Name{{}, "b"});
       },
       "xml: end tag </b> does not match start tag <a>"},
      {"other namespace",
       [](detail::Printer& p) {
         EXPECT_TRUE(p.Start(Name{"urn:a", "a"}, {}).ok());
         // The local names match, so only the differing namespace causes the mismatch; both
         // namespaces appear in the message.
         return p.End(Name{"urn:b", "a"});
       },
       "xml: end tag </a> in namespace urn:b does not match start tag <a> in namespace urn:a"},
  };
  for (const Step& s : steps) {
    // A fresh Printer for each step, so an element opened by an earlier step cannot affect the
    // next one.
    detail::Printer p("", " ");
    Error err = s.run(p);
    ASSERT_FALSE(err.ok()) << s.what;
    EXPECT_EQ(err.Text(), s.error) << s.what;
  }
}

}  // namespace
}  // namespace vesk::nxml::errorcases
