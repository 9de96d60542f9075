// Records as the remote service writes them in its answers: XML names with
// the prefix chosen per element, nothing for texts, lists and groups the
// record lacks, times in the service form, no field without an XML name.
#include <gtest/gtest.h>

#include "catalog/answers.h"
#include "models/catalog.h"
#include "models/vetdocument.h"
#include "nxml/nxml.h"

namespace vesk::nxml {
namespace {

using namespace models;

// Prefix chooser for MarshalServiceXML: the local names guid and uuid get "bs:" and every other
// local name gets "dt:", which is why the expected texts mix bs:guid with dt:active.
std::string_view Prefix(std::string_view local) { return local == "guid" || local == "uuid" ? "bs:" : "dt:"; }

template <class T>
std::string Service(const T& v, std::string_view root) {
  // Marshals v under the given root element name, choosing each element's prefix with Prefix.
  Result<std::string> out = MarshalServiceXML(v, root, &Prefix);
  // A failed marshal is reported with its error text, so the expectation below points at the real
  // cause.
  EXPECT_TRUE(out.ok()) << out.error().Text();
  return out.value();
}

// Attributes carry no prefix. Items sit inside dt:location. Unset fields such as last, createDate
// and type are still written with their zero values. The update time keeps its +03:00 offset and
// loses its half second.
TEST(ServiceXML, EveryElementGetsItsPrefixAttributesNone) {
  catalog::EnterprisesList page;
  page.Total = 7;
  page.Count = 1;
  page.Offset = 6;
  Enterprise e;
  e.GUID = "g-1";
  e.Active = true;
  e.UpdateDate = VeskTime::Date(2024, 6, 1, 10, 0, 0, 500000000, 3 * 3600);
  e.Name = "Ферма <Заря> & Co";
  e.Owner.GUID = "o-1";
  page.Items = std::vector<Enterprise>{e};
  EXPECT_EQ(Service(page, "enterpriseList"),
            R"(<dt:enterpriseList total="7" count="1" offset="6"><dt:location><dt:enterprise>)"
            "<bs:guid>g-1</bs:guid><dt:active>true</dt:active><dt:last>false</dt:last>"
            "<dt:createDate>0001-01-01T00:00:00+00:00</dt:createDate>"
            "<dt:updateDate>2024-06-01T10:00:00+03:00</dt:updateDate>"
            "<dt:name>Ферма &lt;Заря&gt; &amp; Co</dt:name><dt:type>0</dt:type>"
            "<dt:owner><bs:guid>o-1</bs:guid></dt:owner>"
            "</dt:enterprise></dt:location></dt:enterpriseList>");
}

TEST(ServiceXML, FieldsWithoutAnXMLNameAreNotWritten) {
  VetDocument d;
  d.LocalStatus = "INCOMING";
  d.ApplicationID = "app-1";
  d.UUID = "vd-1";
  const std::string text = Service(d, "vetDocument");
  EXPECT_EQ(text.find("INCOMING"), std::string::npos) << text;
  EXPECT_EQ(text.find("app-1"), std::string::npos) << text;
  // A prefix check: it passes only when the text begins with the root directly followed by the
  // uuid element.
  EXPECT_EQ(text.rfind("<dt:vetDocument><bs:uuid>vd-1</bs:uuid>", 0), 0u) << text;
}

TEST(ServiceXML, TimesAreInTheServiceFormWithoutNotices) {
  Purpose p;
  p.CreateDate = VeskTime::Date(2020, 3, 5, 14, 7, 9, 750000000, 0);
  const std::string text = Service(p, "purpose");
  // The fraction written as .75Z in the plain form is dropped here, and the zero offset is written
  // as +00:00.
  EXPECT_NE(text.find("<dt:createDate>2020-03-05T14:07:09+00:00</dt:createDate>"), std::string::npos) << text;
}

}  // namespace
}  // namespace vesk::nxml
