// The prefixed form of the shared records: parent chains, emptiness and
// "omitempty", lists, number and text forms, indentation.
#include <functional>

#include <gtest/gtest.h>

#include "models/requests.h"
#include "nxml/golden_cases.h"
#include "nxml/nxml.h"

namespace vesk::nxml::recordcases {

// A record holding one value under a fixed prefixed name, for groups that
// have no element name of their own.
template <class T>
struct Wrap {
  T V;
};
template <class T>
constexpr auto describe(meta::Tag<Wrap<T>>) {
  // Puts the wrapped value under the fixed element vd:packageList, so a PackageList's entries are
  // written inside that element.
  return meta::record<Wrap<T>>("Wrap", meta::field("V", &Wrap<T>::V, "", "vd:packageList"));
}

// Fields under one parent with a left-out field of another parent between
// them: the left-out one closes nothing, so the parent is shared.
struct Responsible {
  std::string Login;
  std::string Name;
  std::string Role;
};
constexpr auto describe(meta::Tag<Responsible>) {
  using T = Responsible;
  // Login and Role both sit under vd:responsible, while Name, between them, is under vd:other with
  // omitempty. When Name is empty it closes nothing, and one vd:responsible holds both leaves.
  return meta::record<T>("Responsible", meta::field("Login", &T::Login, "", "vd:responsible>vd:login"),
                         meta::field("Name", &T::Name, "", "vd:other>vd:name,omitempty"),
                         meta::field("Role", &T::Role, "", "vd:responsible>vd:role"));
}

struct OptionalLeaf {
  std::string Login;
};
constexpr auto describe(meta::Tag<OptionalLeaf>) {
  // With omitempty on the leaf of a chain, an empty Login writes neither the leaf nor its parent
  // vd:responsible.
  return meta::record<OptionalLeaf>("OptionalLeaf",
                                    meta::field("Login", &OptionalLeaf::Login, "", "vd:responsible>vd:login,omitempty"));
}

namespace {

using namespace models;

using testing::Case;
using testing::Compact;
using testing::Indented;

class PrefixedRecords : public ::testing::TestWithParam<Case> {};

// Each case must succeed and match its expected text exactly.
TEST_P(PrefixedRecords, WritesExactly) { testing::ExpectWritten(GetParam()); }

// An empty issue number leaves the waybill record empty, so it is dropped. "42" makes it write
// only vd:issueNumber.
incoming::AccompanyingForms Forms(std::string issue_number) {
  incoming::AccompanyingForms f;
  f.Waybill.IssueNumber = std::move(issue_number);
  f.VetCertificate = "X";
  return f;
}

// The middle Package is default-built and every field is empty, so the list drops that entry. The
// 0.1f volume comes out as the short form "0.1".
PackageList ThreePackagesMiddleEmpty() {
  Package first;
  first.Level = "1";
  first.Quantity = 2;
  first.Volume = 0.1f;
  Package third;
  third.Level = "3";
  third.ProductMarks = std::vector<ProductMark>{{"EAN13", "4601234567890"}};
  return PackageList{std::vector<Package>{first, Package{}, third}};
}

// Zero packages leaves the Packaging group empty, and the group is then left out. Three writes it
// under an element named after the field.
ProductItem Cheese(int32_t packages) {
  ProductItem p;
  p.Name = "Сыр";
  p.Packaging.Quantity = packages;
  return p;
}

outgoing::Consignment Volume(float v) {
  outgoing::Consignment c;
  c.Volume = v;
  return c;
}

ReferencedDocument Numbered(std::string number) {
  ReferencedDocument d;
  d.IssueNumber = std::move(number);
  return d;
}

// The cases cover several number and text forms. 1.5e6f is written in exponent form "1.5e+06", and
// a zero volume without omitempty is still written as "0". In text, the newline becomes &#xA; and
// quotes become &#34;. The prefix starts every line, indent is added once per depth, and an empty
// indent still breaks lines.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PrefixedRecords,
    ::testing::Values(
        Case{"ChainWritesParentThenLeaf", Compact(Forms("")),
             "<AccompanyingForms><vd:vetCertificate><bs:uuid>X</bs:uuid></vd:vetCertificate></AccompanyingForms>"},
        Case{"OmitemptyRecordWithOneFieldSetWritesOnlyThatChild", Compact(Forms("42")),
             "<AccompanyingForms><vd:waybill><vd:issueNumber>42</vd:issueNumber></vd:waybill>"
             "<vd:vetCertificate><bs:uuid>X</bs:uuid></vd:vetCertificate></AccompanyingForms>"},
        Case{"ConsecutiveFieldsShareTheirParentPastALeftOutOne", Compact(Responsible{"ivanov", "", "vet"}),
             "<Responsible><vd:responsible><vd:login>ivanov</vd:login><vd:role>vet</vd:role></vd:responsible>"
             "</Responsible>"},
        Case{"LeftOutLeafLeavesNoParent", Compact(OptionalLeaf{}), "<OptionalLeaf></OptionalLeaf>"},
        Case{"SetLeafOpensItsParent", Compact(OptionalLeaf{"ivanov"}),
             "<OptionalLeaf><vd:responsible><vd:login>ivanov</vd:login></vd:responsible></OptionalLeaf>"},
        // Entries of an "omitempty" list are judged one by one; entry 2 is all empty.
        Case{"PackagesWithEmptyMiddleEntry", Compact(Wrap<PackageList>{ThreePackagesMiddleEmpty()}),
             "<Wrap><vd:packageList>"
             "<dt:package><dt:level>1</dt:level><dt:quantity>2</dt:quantity><dt:volume>0.1</dt:volume></dt:package>"
             "<dt:package><dt:level>3</dt:level><dt:productMarks class=\"EAN13\">4601234567890</dt:productMarks>"
             "</dt:package></vd:packageList></Wrap>"},
        Case{"PackagingGroupNamedAfterItsField", Compact(Cheese(3)),
             "<ProductItem><dt:name>Сыр</dt:name><Packaging><vd:quantity>3</vd:quantity></Packaging></ProductItem>"},
        Case{"EmptyPackagingGroupLeftOut", Compact(Cheese(0)), "<ProductItem><dt:name>Сыр</dt:name></ProductItem>"},
        Case{"DateWithOnlyTheYear", Compact(VeskDateYearMonthDay{2020, 0, 0, 0}),
             "<VeskDateYearMonthDay><dt:year>2020</dt:year></VeskDateYearMonthDay>"},
        Case{"DateRangeWithOnlyTheSecondDate", Compact(VeskDateFirstSecond{{}, {2021, 5, 0, 0}, ""}),
             "<VeskDateFirstSecond><vd:secondDate><dt:year>2021</dt:year><dt:month>5</dt:month></vd:secondDate>"
             "</VeskDateFirstSecond>"},
        Case{"LargeVolumeInExponentForm", Compact(Volume(1.5e6f)),
             "<Consignment><vd:volume>1.5e+06</vd:volume><vd:unit><bs:guid></bs:guid></vd:unit>"
             "<vd:sourceStockEntry><bs:uuid></bs:uuid></vd:sourceStockEntry></Consignment>"},
        Case{"ZeroVolumeWrittenWithoutOmitempty", Compact(Volume(0)),
             "<Consignment><vd:volume>0</vd:volume><vd:unit><bs:guid></bs:guid></vd:unit>"
             "<vd:sourceStockEntry><bs:uuid></bs:uuid></vd:sourceStockEntry></Consignment>"},
        Case{"TextEscaped", Compact(Numbered("a<b & \"c\"\nd")),
             "<ReferencedDocument><vd:issueNumber>a&lt;b &amp; &#34;c&#34;&#xA;d</vd:issueNumber>"
             "</ReferencedDocument>"},
        // Empty records without "omitempty" stay as start and end tag on one
        // line; empty ones with it (the dates) are left out; a chain over an
        // empty leaf without "omitempty" is written whole.
        Case{"EmptyDeliveryIndented", Indented(incoming::Delivery{}),
             R"xml(<Delivery>
  <vd:deliveryDate></vd:deliveryDate>
  <vd:consignor></vd:consignor>
  <vd:consignee></vd:consignee>
  <vd:consignment>
    <vd:productType></vd:productType>
    <vd:product></vd:product>
    <vd:subProduct></vd:subProduct>
    <vd:productItem></vd:productItem>
    <vd:volume>0</vd:volume>
    <vd:unit></vd:unit>
    <vd:perishable>false</vd:perishable>
  </vd:consignment>
  <vd:broker></vd:broker>
  <vd:transportInfo></vd:transportInfo>
  <vd:transportStorageType></vd:transportStorageType>
  <vd:accompanyingForms>
    <vd:vetCertificate>
      <bs:uuid></bs:uuid>
    </vd:vetCertificate>
  </vd:accompanyingForms>
</Delivery>)xml"},
        Case{"PrefixAndIndentOfOneBlank",
             [] { return MarshalIndent(incoming::Inspection{"ivanov", "CORRESPONDS"}, " ", " "); },
             " <Inspection>\n  <vd:responsible>\n   <vd:login>ivanov</vd:login>\n  </vd:responsible>\n"
             "  <vd:result>CORRESPONDS</vd:result>\n </Inspection>"},
        Case{"PrefixAloneStartsEveryLine", [] { return MarshalIndent(incoming::Inspection{"a", "b"}, "> ", ""); },
             "> <Inspection>\n> <vd:responsible>\n> <vd:login>a</vd:login>\n> </vd:responsible>\n"
             "> <vd:result>b</vd:result>\n> </Inspection>"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::nxml::recordcases
