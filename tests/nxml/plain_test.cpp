// The plain XML views of stored documents: every field under its XML name,
// times in the service form, each announced on the notice stream.
#include <sstream>

#include <gtest/gtest.h>

#include "models/vetdocument.h"
#include "nxml/nxml.h"
#include "support/populate.h"

namespace vesk::nxml {
namespace {

using namespace models;

// Written once to the notice stream for each time value the plain view writes. The tests count
// these to check how many times were written.
constexpr std::string_view kNotice = "Marshaller of time\n";

// Counts occurrences that do not overlap, resuming the search just past each match. For example,
// "aaaa" with "aa" gives 2.
std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

struct View {
  std::string text;
  std::string notices;
};

// A failure is reported through EXPECT without stopping the test. The value, empty on failure, is
// still returned together with whatever notices were emitted.
template <class T>
View Plain(const T& v, std::string_view root) {
  std::ostringstream notices;
  Result<std::string> out = MarshalPlainXML(v, root, notices);
  EXPECT_TRUE(out.ok()) << out.error().Text();
  return {out.value(), notices.str()};
}

// Two times are set: CreateDate at +03:00 with a 250 ms fraction, and UpdateDate at offset zero.
// The golden text shows the service form drops the fraction and writes "+00:00" for zero.
StockEntry Cheese() {
  StockEntry e;
  e.EnterpriseGUID = "ent-1";
  e.ExpiryDate = "10-04-2021";
  e.DateOfProduction = "30-03-2021";
  e.UUID = "se-uuid";
  e.GUID = "se-guid";
  e.Active = true;
  e.Last = true;
  e.Status = 1;
  e.CreateDate = VeskTime::Date(2021, 3, 30, 9, 0, 0, 250000000, 3 * 3600);
  e.UpdateDate = VeskTime::Date(2021, 4, 1, 12, 30, 15, 0, 0);
  e.EntryNumber = "17";
  e.Batch.ProductType = "1";
  // The '&' in the name must come out as &amp; while the Cyrillic text passes through unchanged.
  e.Batch.ProductItem.Name = "Сыр & масло";
  e.Batch.Volume = 12.5;
  Package p;
  p.Level = "2";
  p.ProductMarks = std::vector<ProductMark>{{"EAN13", "460"}};
  e.Batch.PackageList.Package = std::vector<Package>{p};
  e.VetDocument.UUID = "vd-1";
  return e;
}

// Two notices, one each for CreateDate and UpdateDate. The plain view writes every field, even
// empty ones, under the XML declaration with a three-blank indent.
TEST(PlainView, StockEntryWholeWithTimesInServiceForm) {
  const View v = Plain(Cheese(), "StockEntry");
  EXPECT_EQ(v.notices, std::string(kNotice) + std::string(kNotice));
  EXPECT_EQ(v.text, R"xml(<?xml version="1.0" encoding="UTF-8"?>
<StockEntry>
   <EnterpriseGUID>ent-1</EnterpriseGUID>
   <ExpiryDate>10-04-2021</ExpiryDate>
   <DateOfProduction>30-03-2021</DateOfProduction>
   <uuid>se-uuid</uuid>
   <guid>se-guid</guid>
   <active>true</active>
   <last>true</last>
   <status>1</status>
   <createDate>2021-03-30T09:00:00+03:00</createDate>
   <updateDate>2021-04-01T12:30:15+00:00</updateDate>
   <entryNumber>17</entryNumber>
   <batch>
      <productType>1</productType>
      <product>
         <uuid></uuid>
         <guid></guid>
      </product>
      <subProduct>
         <uuid></uuid>
         <guid></guid>
      </subProduct>
      <productItem>
         <uuid></uuid>
         <guid></guid>
         <name>Сыр &amp; масло</name>
         <globalID></globalID>
         <code></code>
         <packaging>
            <packagingType>
               <uuid></uuid>
               <guid></guid>
               <name></name>
               <globalID></globalID>
            </packagingType>
            <quantity>0</quantity>
            <volume>0</volume>
            <unit>
               <uuid></uuid>
               <guid></guid>
               <name></name>
            </unit>
         </packaging>
      </productItem>
      <volume>12.5</volume>
      <unit>
         <uuid></uuid>
         <guid></guid>
      </unit>
      <dateOfProduction>
         <firstDate>
            <year>0</year>
            <month>0</month>
            <day>0</day>
            <hour>0</hour>
         </firstDate>
         <secondDate>
            <year>0</year>
            <month>0</month>
            <day>0</day>
            <hour>0</hour>
         </secondDate>
         <informalDate></informalDate>
      </dateOfProduction>
      <expiryDate>
         <firstDate>
            <year>0</year>
            <month>0</month>
            <day>0</day>
            <hour>0</hour>
         </firstDate>
         <secondDate>
            <year>0</year>
            <month>0</month>
            <day>0</day>
            <hour>0</hour>
         </secondDate>
         <informalDate></informalDate>
      </expiryDate>
      <perishable>false</perishable>
      <origin>
         <productItem>
            <uuid></uuid>
            <guid></guid>
            <name></name>
            <globalID></globalID>
            <code></code>
         </productItem>
         <country>
            <uuid></uuid>
            <guid></guid>
            <name></name>
         </country>
      </origin>
      <lowGradeCargo>false</lowGradeCargo>
      <packageList>
         <package>
            <level>2</level>
            <packingType>
               <uuid></uuid>
               <guid></guid>
               <name></name>
               <globalID></globalID>
            </packingType>
            <quantity>0</quantity>
            <volume>0</volume>
            <productMarks class="EAN13">460</productMarks>
         </package>
      </packageList>
      <owner>
         <uuid></uuid>
         <guid></guid>
      </owner>
   </batch>
   <vetDocument>
      <uuid>vd-1</uuid>
   </vetDocument>
</StockEntry>)xml");
}

// Nothing is set, yet every element must still be written. The zero time appears as
// 0001-01-01T00:00:00+00:00.
TEST(PlainView, EmptyVetDocumentKeepsEveryElement) {
  const View v = Plain(VetDocument{}, "VetDocument");
  // LastUpdateDate and StatusChange.ActualDateTime; the laboratory research list is empty.
  EXPECT_EQ(Count(v.notices, kNotice), 2u);
  // The size check makes sure nothing besides the two notices reached the stream.
  EXPECT_EQ(v.notices.size(), 2 * kNotice.size());
  // rfind with start position 0 can only match at the very beginning, so this is a prefix test.
  EXPECT_EQ(v.text.rfind(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<VetDocument>
   <LocalStatus></LocalStatus>
   <ApplicationID></ApplicationID>
   <DateOfProduction></DateOfProduction>
   <ExpiryDate></ExpiryDate>
   <uuid></uuid>
)xml",
                         0),
            0u)
      << v.text;
  // "\n</VetDocument>" is 15 characters: the newline plus the 14-character end tag.
  EXPECT_EQ(v.text.substr(v.text.size() - 15), "\n</VetDocument>");
  const std::string_view fragments[] = {
      "\n   <lastUpdateDate>0001-01-01T00:00:00+00:00</lastUpdateDate>\n",
      "\n      <broker>\n         <uuid></uuid>\n         <guid></guid>\n      </broker>\n",
      // The route's chain element stands even without route points.
      "\n      <transportStorageType></transportStorageType>\n      <shipmentRoute></shipmentRoute>\n      <batch>\n",
  };
  for (std::string_view f : fragments) EXPECT_NE(v.text.find(f), std::string::npos) << f << "\n---\n" << v.text;
}

TEST(PlainView, FilledVetDocumentAnnouncesEveryTimeAndEscapesEveryText) {
  // The populated document holds four times: LastUpdateDate, one in each of the two laboratory
  // researches, and StatusChange.ActualDateTime.
  const View v = Plain(testing::Populated<VetDocument>(), "VetDocument");
  // LastUpdateDate, two laboratory researches, StatusChange.ActualDateTime.
  EXPECT_EQ(Count(v.notices, kNotice), 4u);
  EXPECT_EQ(Count(v.text, "<shipmentRoute>"), 1u);
  EXPECT_EQ(Count(v.text, "<routePoint>"), 2u);
  EXPECT_EQ(Count(v.text, "<laboratoryResearch>"), 2u);
  // The raw special characters of the populated text never appear after a '<'. They come out as
  // &lt; &amp; &gt;, with the quotes as the numeric references &#34; and &#39;.
  EXPECT_EQ(v.text.find("<&"), std::string::npos);
  EXPECT_NE(v.text.find("&lt;&amp;&#34;&#39;&gt; ёж</"), std::string::npos);
}

// An empty root name fails at the first start tag, with no text and the Printer's own message.
TEST(PlainView, EmptyRootNameFails) {
  std::ostringstream notices;
  Result<std::string> out = MarshalPlainXML(StockEntry{}, "", notices);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().Text(), "xml: start tag with no name");
  EXPECT_EQ(*out, "");
}

}  // namespace
}  // namespace vesk::nxml
