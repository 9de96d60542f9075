// The answer to a result request: a realistic application result carrying a
// vet document list or a stock entry list, decoded through shared path
// prefixes below the envelope.
#include <gtest/gtest.h>

#include <string>

#include "models/answers.h"
#include "models/blocks.h"
#include "models/vetdocument.h"
#include "xml/compare.h"
#include "xml/decode.h"

namespace vesk::xml {
namespace {

using models::VeskTime;
using testing::ExpectAllSet;
using testing::ExpectSame;

using models::Response;

// ---- the sample answer, written element by element from the XML names ----

std::string ResultEnvelope(std::string_view application) {
  // Places the given application children inside apl:application under the SOAP body. Every prefix
  // the helpers below emit (apl, bs, dt, vd, merc) is declared once on the response element, so
  // fragments can be spliced in without declarations of their own.
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/">
  <SOAP-ENV:Header/>
  <SOAP-ENV:Body>
    <ws:receiveApplicationResultResponse xmlns:ws="http://schemas.test/schema/cdm/application/ws-definitions"
        xmlns:apl="http://schemas.test/schema/cdm/application" xmlns:bs="http://schemas.test/schema/cdm/base"
        xmlns:dt="http://schemas.test/schema/cdm/dictionary/v2" xmlns:vd="http://schemas.test/schema/cdm/vesk/vet-document/v2"
        xmlns:merc="http://schemas.test/schema/cdm/vesk/g2b/applications/v2">
      <apl:application>
)") + std::string(application) +
         R"(
      </apl:application>
    </ws:receiveApplicationResultResponse>
  </SOAP-ENV:Body>
</SOAP-ENV:Envelope>)";
}

// Writes an element holding only uuid and guid, each made from id plus a suffix; Ref(id) is the
// record it decodes to. For ("vd:broker", "br") the uuid is "br-uuid", and Ref("br") is
// {"br-uuid", "br-guid"}.
std::string RefXml(std::string_view tag, std::string_view id) {
  const std::string t(tag), i(id);
  return "<" + t + "><bs:uuid>" + i + "-uuid</bs:uuid><bs:guid>" + i + "-guid</bs:guid></" + t + ">";
}
models::UUIDGUID Ref(std::string_view id) {
  return {std::string(id) + "-uuid", std::string(id) + "-guid"};
}

// Like RefXml with a dt:name added. The name goes in unescaped, so a caller may pass entities, and
// Named must then be given the decoded characters.
std::string NamedXml(std::string_view tag, std::string_view id, std::string_view name) {
  const std::string t(tag), i(id);
  return "<" + t + "><bs:uuid>" + i + "-uuid</bs:uuid><bs:guid>" + i + "-guid</bs:guid><dt:name>" + std::string(name) +
         "</dt:name></" + t + ">";
}
// Fills UUID, GUID and Name the same way NamedXml writes them, for any type N with those three
// members; callers use it for several model types, not only the default.
template <class N = models::UUIDGUIDName>
N Named(std::string_view id, std::string_view name) {
  N n;
  n.UUID = std::string(id) + "-uuid";
  n.GUID = std::string(id) + "-guid";
  n.Name = std::string(name);
  return n;
}

// Writes an address with every field present, each made from n so that two route points differ.
// The street name carries &#171; and &#187;, which Address expects as « and », and additionalInfo
// carries &amp;.
std::string AddressXml(std::string_view n) {
  const std::string s(n);
  return "<dt:address>" + NamedXml("dt:country", "ru" + s, "Российская Федерация") +
         NamedXml("dt:region", "reg" + s, "Московская обл.") + NamedXml("dt:district", "dis" + s, "Раменский р-н") +
         NamedXml("dt:locality", "loc" + s, "г. Раменское") + NamedXml("dt:subLocality", "sub" + s, "мкр. Северный") +
         NamedXml("dt:street", "str" + s, "ул. &#171;Новая&#187;") + "<dt:house>" + s +
         "</dt:house><dt:building>к" + s + "</dt:building><dt:room>офис " + s +
         "</dt:room><dt:postIndex>14010" + s + "</dt:postIndex><dt:postBox>а/я " + s +
         "</dt:postBox><dt:additionalInfo>въезд со двора &amp; через КПП</dt:additionalInfo>"
         "<dt:addressView>140100, обл. Московская, ул. Новая, д. " +
         s + "</dt:addressView></dt:address>";
}
// The decoded form of AddressXml(n), with each id built from the same prefixes (ru, reg, dis, loc,
// sub, str) followed by n.
models::Address Address(std::string_view n) {
  const std::string s(n);
  models::Address a;
  a.Country = Named("ru" + s, "Российская Федерация");
  a.Region = Named("reg" + s, "Московская обл.");
  a.District = Named("dis" + s, "Раменский р-н");
  a.Locality = Named("loc" + s, "г. Раменское");
  a.SubLocality = Named("sub" + s, "мкр. Северный");
  a.Street = Named("str" + s, "ул. «Новая»");
  a.House = s;
  a.Building = "к" + s;
  a.Room = "офис " + s;
  a.PostIndex = "14010" + s;
  a.PostBox = "а/я " + s;
  a.AdditionalInfo = "въезд со двора & через КПП";
  a.AddressView = "140100, обл. Московская, ул. Новая, д. " + s;
  return a;
}

// Writes transport info with all six transport numbers, each containing n; the tag is a parameter
// because the same shape appears as transportInfo and as a route point's nextTransport.
std::string TransportXml(std::string_view tag, std::string_view n) {
  const std::string t(tag), s(n);
  return "<" + t + "><vd:transportType>" + s +
         "</vd:transportType><vd:transportNumber><vd:containerNumber>MSKU123456" + s +
         "</vd:containerNumber><vd:wagonNumber>5201234" + s + "</vd:wagonNumber><vd:vehicleNumber>А12" + s +
         "ВС77</vd:vehicleNumber><vd:trailerNumber>АВ12" + s + " 77</vd:trailerNumber><vd:shipName>Святой Николай " + s +
         "</vd:shipName><vd:flightNumber>SU140" + s + "</vd:flightNumber></vd:transportNumber></" + t + ">";
}
models::TransportInfo Transport(std::string_view n) {
  const std::string s(n);
  models::TransportInfo t;
  t.TransportType = s;
  // The braced list fills the transport number members in declaration order, so it has to follow
  // the XML order: container, wagon, vehicle, trailer, ship, flight.
  t.TransportNumber = {"MSKU123456" + s, "5201234" + s,  "А12" + s + "ВС77", "АВ12" + s + " 77",
                       "Святой Николай " + s, "SU140" + s};
  return t;
}

// first and second are inserted as raw inner XML (callers pass year, month, day and hour
// elements), and informal is inserted as raw text, so any entities in it reach the reader
// undecoded.
std::string DateXml(std::string_view tag, std::string_view first, std::string_view second, std::string_view informal) {
  const std::string t(tag);
  return "<" + t + "><vd:firstDate>" + std::string(first) + "</vd:firstDate><vd:secondDate>" + std::string(second) +
         "</vd:secondDate><vd:informalDate>" + std::string(informal) + "</vd:informalDate></" + t + ">";
}

// A batch shared by the vet document and the stock entry, so both tests check it through
// ExpectedBatch. It exercises an integer quantity padded with spaces, float volumes, two batchID
// elements collected into one list, a lowGradeCargo of 1, &#37; and &lt;/&gt; references, and
// product marks whose class comes once from a plain attribute and once from dt:class.
// kVetDocumentXml and kStockEntryXml are built from this string during static initialization,
// which within one file follows the order of definition, so it has to stay above them.
const std::string kBatchXml =
    R"(<vd:batch>
  <vd:productType>1</vd:productType>)" +
    RefXml("vd:product", "prod") + RefXml("vd:subProduct", "sub") + R"(
  <vd:productItem>
    <bs:uuid>item-uuid</bs:uuid><bs:guid>item-guid</bs:guid>
    <dt:name>Молоко пастеризованное 3,2&#37;</dt:name>
    <dt:globalID>4600000000017</dt:globalID>
    <dt:code>MLK-32</dt:code>
    <dt:packaging>
      <dt:packagingType><bs:uuid>pt-uuid</bs:uuid><bs:guid>pt-guid</bs:guid><dt:name>Коробка</dt:name><dt:globalID>BX</dt:globalID></dt:packagingType>
      <dt:quantity> 12 </dt:quantity>
      <dt:volume>0.5</dt:volume>)" +
    NamedXml("dt:unit", "pu", "л") + R"(
    </dt:packaging>
  </vd:productItem>
  <vd:volume>1250.5</vd:volume>)" +
    RefXml("vd:unit", "kg") +
    DateXml("vd:dateOfProduction",
            "<dt:year>2021</dt:year><dt:month>3</dt:month><dt:day>1</dt:day><dt:hour>8</dt:hour>",
            "<dt:year>2021</dt:year><dt:month>3</dt:month><dt:day>2</dt:day><dt:hour>20</dt:hour>", "начало марта") +
    DateXml("vd:expiryDate", "<dt:year>2021</dt:year><dt:month>3</dt:month><dt:day>11</dt:day><dt:hour>9</dt:hour>",
            "<dt:year>2022</dt:year><dt:month>4</dt:month><dt:day>12</dt:day><dt:hour>21</dt:hour>",
            "до &lt;середины&gt; марта") +
    R"(
  <vd:batchID>П-0301</vd:batchID>
  <vd:batchID>П-0302</vd:batchID>
  <vd:perishable>true</vd:perishable>
  <vd:origin>
    <vd:productItem><bs:uuid>oi-uuid</bs:uuid><bs:guid>oi-guid</bs:guid><dt:name>Молоко сырое</dt:name><dt:globalID>4600000000024</dt:globalID><dt:code>RAW</dt:code></vd:productItem>)" +
    NamedXml("vd:country", "origin-ru", "Российская Федерация") + R"(
    <vd:producer>)" +
    RefXml("dt:enterprise", "pe1") + R"(<dt:role>PRODUCER</dt:role></vd:producer>
    <vd:producer>)" +
    RefXml("dt:enterprise", "pe2") + R"(<dt:role>PACKER</dt:role></vd:producer>
  </vd:origin>
  <vd:lowGradeCargo>1</vd:lowGradeCargo>
  <vd:packageList>
    <dt:package>
      <dt:level>3</dt:level>
      <dt:packingType><bs:uuid>pk-uuid</bs:uuid><bs:guid>pk-guid</bs:guid><dt:name>Ящик</dt:name><dt:globalID>CT</dt:globalID></dt:packingType>
      <dt:quantity>40</dt:quantity>
      <dt:volume>2.25</dt:volume>
      <dt:productMarks class="BN">4600000000017-П-0301</dt:productMarks>
      <dt:productMarks dt:class="EAN13"> 4600000000017 </dt:productMarks>
    </dt:package>
  </vd:packageList>)" +
    RefXml("vd:owner", "own") + "\n</vd:batch>";

models::Batch ExpectedBatch() {
  models::Batch b;
  b.ProductType = "1";
  b.Product = Ref("prod");
  b.SubProduct = Ref("sub");
  b.ProductItem.UUID = "item-uuid";
  b.ProductItem.GUID = "item-guid";
  b.ProductItem.Name = "Молоко пастеризованное 3,2%";
  b.ProductItem.GlobalId = "4600000000017";
  b.ProductItem.Code = "MLK-32";
  b.ProductItem.Packaging.PackagingType = Named<models::NamedGlobalID>("pt", "Коробка");
  b.ProductItem.Packaging.PackagingType.GlobalID = "BX";
  // The text " 12 " decodes to 12, so the surrounding spaces are dropped for this integer.
  b.ProductItem.Packaging.Quantity = 12;
  b.ProductItem.Packaging.Volume = 0.5f;
  b.ProductItem.Packaging.Unit = Named<models::NamedRef>("pu", "л");
  b.Volume = 1250.5f;
  b.Unit = Ref("kg");
  // Each date is {year, month, day, hour} for the first and second dates, followed by the informal
  // text, in the order DateXml writes them.
  b.DateOfProduction = {{2021, 3, 1, 8}, {2021, 3, 2, 20}, "начало марта"};
  b.ExpiryDate = {{2021, 3, 11, 9}, {2022, 4, 12, 21}, "до <середины> марта"};
  b.BatchID = {{"П-0301", "П-0302"}};
  b.Perishable = true;
  b.Origin.ProductItem = Named<models::OriginProductItem>("oi", "Молоко сырое");
  b.Origin.ProductItem.GlobalId = "4600000000024";
  b.Origin.ProductItem.Code = "RAW";
  b.Origin.Country = Named("origin-ru", "Российская Федерация");
  models::Producer p1, p2;
  // Assigns through the UUIDGUID base so that only the enterprise's uuid and guid are set, since
  // the XML reference carries nothing else; the other members keep their defaults.
  static_cast<models::UUIDGUID&>(p1.Enterprise) = Ref("pe1");
  p1.Role = "PRODUCER";
  static_cast<models::UUIDGUID&>(p2.Enterprise) = Ref("pe2");
  p2.Role = "PACKER";
  b.Origin.Producer = {{p1, p2}};
  // The XML gives 1 for this flag, and it decodes to true.
  b.LowGradeCargo = true;
  models::Package pkg;
  pkg.Level = "3";
  pkg.PackingType = Named<models::NamedGlobalID>("pk", "Ящик");
  pkg.PackingType.GlobalID = "CT";
  pkg.Quantity = 40;
  pkg.Volume = 2.25f;
  // Each mark is {class, value}. The class is read both from class="BN" and from the prefixed
  // dt:class, and the second value keeps its leading and trailing spaces, unlike the padded
  // quantity above.
  pkg.ProductMarks = {{{"BN", "4600000000017-П-0301"}, {"EAN13", " 4600000000017 "}}};
  b.PackageList.Package = {{pkg}};
  b.Owner = Ref("own");
  return b;
}

// A route point carries a uuid but no guid, a location name with &quot; entities, a full address
// and a next transport, all built from n.
std::string RoutePointXml(std::string_view n) {
  const std::string s(n);
  return "<vd:routePoint><bs:uuid>rp" + s + "-uuid</bs:uuid><vd:sqnId>" + s +
         "</vd:sqnId><vd:location><dt:name>Склад &quot;Север-" + s + "&quot;</dt:name>" + AddressXml(s) +
         "</vd:location><vd:transshipment>true</vd:transshipment>" + TransportXml("vd:nextTransport", s) +
         "</vd:routePoint>";
}
models::RoutePoint RoutePoint(std::string_view n) {
  const std::string s(n);
  models::RoutePoint p;
  p.UUID = "rp" + s + "-uuid";
  p.SqnId = s;
  p.Location.Name = "Склад \"Север-" + s + "\"";
  p.Location.Address = Address(s);
  p.Transhipment = true;
  p.NextTransport = Transport(s);
  return p;
}

// A consignor or consignee: business entity and enterprise references plus a global id, with ids
// suffixed -be, -ent and -gln so that the three parts stay distinct.
std::string PartyXml(std::string_view tag, std::string_view id) {
  const std::string t(tag), i(id);
  return "<" + t + ">" + RefXml("dt:businessEntity", i + "-be") + RefXml("dt:enterprise", i + "-ent") +
         "<dt:globalID>" + i + "-gln</dt:globalID></" + t + ">";
}
models::ConsignorConsignee Party(std::string_view id) {
  const std::string i(id);
  // Braced in member order: business entity, enterprise, global id.
  return {Ref(i + "-be"), Ref(i + "-ent"), i + "-gln"};
}

// One vet document with every field present. It places lastUpdateDate on its own lines and puts
// specialMarks inside CDATA, holding <, & and a double quote verbatim. It includes a laboratory
// research whose referenced document has only a type, and two top-level referenced documents
// collected into a list. The status change time has a fractional second.
const std::string kVetDocumentXml = R"(
<vd:vetDocument>
  <bs:uuid>vd1-uuid</bs:uuid>
  <vd:issueDate>2021-03-15</vd:issueDate>
  <vd:vetDForm>LIC1</vd:vetDForm>
  <vd:vetDType>INCOMING</vd:vetDType>
  <vd:vetDStatus>CONFIRMED</vd:vetDStatus>
  <vd:lastUpdateDate>
2021-03-15T10:20:30+03:00
</vd:lastUpdateDate>
  <vd:certifiedConsignment>)" + PartyXml("vd:consignor", "cr") +
                                    PartyXml("vd:consignee", "ce") + RefXml("vd:broker", "br") +
                                    TransportXml("vd:transportInfo", "1") + R"(
    <vd:transportStorageType>COOLED</vd:transportStorageType>
    <vd:shipmentRoute>)" + RoutePointXml("1") +
                                    RoutePointXml("2") + "</vd:shipmentRoute>\n" + kBatchXml + R"(
  </vd:certifiedConsignment>
  <vd:authentication>)" + RefXml("vd:purpose", "pur") +
                                    R"(
    <vd:cargoInspected>true</vd:cargoInspected>
    <vd:cargoExpertized>VSERAW</vd:cargoExpertized>
    <vd:locationProsperity>Местность благополучна по заразным болезням животных</vd:locationProsperity>
    <vd:specialMarks><![CDATA[Хранить при <+4 °C> & "сухо"]]></vd:specialMarks>
    <vd:laboratoryResearch>
      <vd:ID>ЛИ-1</vd:ID>
      <vd:type>1</vd:type>
      <vd:actualDateTime>
2021-03-10T09:00:00+03:00
</vd:actualDateTime>
      <vd:operator><dt:name>Лаборатория &#8470;1</dt:name></vd:operator>
      <vd:referencedDocument><vd:type>5</vd:type></vd:referencedDocument>
      <vd:expertiseID>EXP-77</vd:expertiseID>
      <vd:indicator><dt:name>Listeria monocytogenes</dt:name></vd:indicator>
      <vd:result>NOT_FOUND</vd:result>
      <vd:conclusion>соответствует</vd:conclusion>
    </vd:laboratoryResearch>
  </vd:authentication>
  <vd:referencedDocument>
    <vd:issueSeries>АБ</vd:issueSeries><vd:issueNumber>12345</vd:issueNumber><vd:issueDate>2021-03-14</vd:issueDate>
    <vd:type>1</vd:type><vd:relationshipType>1</vd:relationshipType>
  </vd:referencedDocument>
  <vd:referencedDocument>
    <vd:issueSeries>ТТН</vd:issueSeries><vd:issueNumber>678</vd:issueNumber><vd:issueDate>2021-03-13</vd:issueDate>
    <vd:type>5</vd:type><vd:relationshipType>6</vd:relationshipType>
  </vd:referencedDocument>
  <vd:statusChange>
    <vd:status>CONFIRMED</vd:status>
    <vd:specifiedPerson>
      <vd:fio>Иванов Иван Иванович</vd:fio>
      <vd:workEmail>ivanov@vet.test</vd:workEmail>
      <vd:organization>
        <vd:name>ГБУ &quot;Ветстанция&quot; &amp; Co</vd:name>
        <dt:address>)" + NamedXml("dt:region", "org-reg", "Московская обл.") +
                                    R"(</dt:address>
      </vd:organization>
    </vd:specifiedPerson>
    <vd:actualDateTime>
2021-03-15T10:20:31.25+03:00
</vd:actualDateTime>
  </vd:statusChange>
</vd:vetDocument>)";

// The decoded form of kVetDocumentXml; it reuses ExpectedBatch, RoutePoint, Party and Transport so
// that each shared fragment has one expected value.
models::VetDocument ExpectedVetDocument() {
  models::VetDocument d;
  d.UUID = "vd1-uuid";
  d.IssueDate = "2021-03-15";
  d.VetDForm = "LIC1";
  d.VetDType = "INCOMING";
  d.VetDStatus = "CONFIRMED";
  d.LastUpdateDate = VeskTime::Date(2021, 3, 15, 10, 20, 30, 0, 3 * 3600);
  auto& c = d.CertifiedConsignment;
  c.Consignor = Party("cr");
  c.Consignee = Party("ce");
  c.Broker = Ref("br");
  c.TransportInfo = Transport("1");
  c.TransportStorageType = "COOLED";
  c.ShipmentRoute = {{RoutePoint("1"), RoutePoint("2")}};
  c.Batch = ExpectedBatch();
  auto& a = d.Authentication;
  a.Purpose = Ref("pur");
  a.CargoInspected = true;
  a.CargoExpertized = "VSERAW";
  a.LocationProsperity = "Местность благополучна по заразным болезням животных";
  // CDATA contents arrive unchanged, so the angle brackets, ampersand and quotes appear as they
  // were written.
  a.SpecialMarks = "Хранить при <+4 °C> & \"сухо\"";
  models::LaboratoryResearch r;
  r.ID = "ЛИ-1";
  r.Type = "1";
  r.ActualDateTime = VeskTime::Date(2021, 3, 10, 9, 0, 0, 0, 3 * 3600);
  // &#8470; in the operator name decodes to №.
  r.Operator.Name = "Лаборатория №1";
  r.ReferencedDocument.Type = "5";
  r.ExpertiseID = "EXP-77";
  r.Indicator.Name = "Listeria monocytogenes";
  r.Result = "NOT_FOUND";
  r.Conclusion = "соответствует";
  a.LaboratoryResearches = {{r}};
  // Each referenced document is {series, number, issue date, type, relationship type}, in member
  // order and in the order the two elements appear.
  d.ReferencedDocuments = {{{"АБ", "12345", "2021-03-14", "1", "1"}, {"ТТН", "678", "2021-03-13", "5", "6"}}};
  auto& s = d.StatusChange;
  s.Status = "CONFIRMED";
  s.SpecifiedPerson.FIO = "Иванов Иван Иванович";
  s.SpecifiedPerson.WorkEmail = "ivanov@vet.test";
  s.SpecifiedPerson.Organization.Name = "ГБУ \"Ветстанция\" & Co";
  s.SpecifiedPerson.Organization.Address.Region = Named<models::NamedRef>("org-reg", "Московская обл.");
  // The .25 second fraction becomes 250000000 nanoseconds, and the offset +03:00 becomes 10800
  // seconds.
  s.ActualDateTime = VeskTime::Date(2021, 3, 15, 10, 20, 31, 250000000, 3 * 3600);
  return d;
}

// A stock entry whose status is padded with line breaks and spaces around 200 and whose dates
// carry different offsets. The nested vetDocument has a vetDStatus, but ExpectedStockEntry sets
// only its UUID, so the test relies on that status not reaching the stock entry's record.
const std::string kStockEntryXml = R"(
<vd:stockEntry>
  <bs:uuid>se-uuid</bs:uuid>
  <bs:guid>se-guid</bs:guid>
  <bs:active>true</bs:active>
  <bs:last>true</bs:last>
  <bs:status>
    200
  </bs:status>
  <bs:createDate>
2021-03-16T08:00:00+03:00
</bs:createDate>
  <bs:updateDate>2021-03-17T18:30:00-01:30</bs:updateDate>
  <vd:entryNumber>1-2-3</vd:entryNumber>
)" + kBatchXml + R"(
  <vd:vetDocument><bs:uuid>vd1-uuid</bs:uuid><vd:vetDStatus>ignored</vd:vetDStatus></vd:vetDocument>
</vd:stockEntry>)";

models::StockEntry ExpectedStockEntry() {
  models::StockEntry e;
  e.UUID = "se-uuid";
  e.GUID = "se-guid";
  e.Active = true;
  e.Last = true;
  // The padded status text decodes to the integer 200.
  e.Status = 200;
  e.CreateDate = VeskTime::Date(2021, 3, 16, 8, 0, 0, 0, 3 * 3600);
  // -01:30 is a negative offset: -(3600 + 1800) = -5400 seconds.
  e.UpdateDate = VeskTime::Date(2021, 3, 17, 18, 30, 0, 0, -(3600 + 1800));
  e.EntryNumber = "1-2-3";
  e.Batch = ExpectedBatch();
  e.VetDocument.UUID = "vd1-uuid";
  return e;
}

// Application head shared by both result tests: id, status and a receipt time on its own lines.
const std::string kHead = R"(
        <apl:applicationId>8f1c2a44-0c1d-4f0e-9a1b-3c5d7e9f1a2b</apl:applicationId>
        <apl:status>COMPLETED</apl:status>
        <apl:rcvDate>
2021-03-15T10:21:00+03:00
</apl:rcvDate>)";

// Decodes a result holding the full vet document and a second one with only uuid and status. The
// list attributes count=2, total=37 and offset=10 are taken as given, independent of how many
// entries follow.
TEST(ResultAnswer, VetDocumentListFillsEveryField) {
  const std::string body = ResultEnvelope(kHead + R"(
        <apl:result>
          <merc:getVetDocumentListResponse>
            <vd:vetDocumentList count="2" total="37" offset="10">)" +
                                    kVetDocumentXml + R"(
              <vd:vetDocument><bs:uuid>vd2-uuid</bs:uuid><vd:vetDStatus>WITHDRAWN</vd:vetDStatus></vd:vetDocument>
            </vd:vetDocumentList>
          </merc:getVetDocumentListResponse>
        </apl:result>)");
  Response got;
  Error err = DecodeEnvelope(body, got);
  ASSERT_TRUE(err.ok()) << err.Text();

  EXPECT_EQ(got.ApplicationId, "8f1c2a44-0c1d-4f0e-9a1b-3c5d7e9f1a2b");
  EXPECT_EQ(got.Status, "COMPLETED");
  EXPECT_TRUE(got.RcvDate == VeskTime::Date(2021, 3, 15, 10, 21, 0, 0, 3 * 3600)) << got.RcvDate.String();
  const models::VetDocumentList& list = got.Result.GetVetDocumentListResponse.VetDocumentList;
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.Total, 37);
  EXPECT_EQ(list.Offset, 10);
  // Both list kinds live in the same Result record; only the one present in the XML may have its
  // entries set.
  EXPECT_FALSE(got.Result.GetStockEntryListResponse.StockEntryList.StockEntries.has_value());
  ASSERT_TRUE(list.VetDocuments.has_value());
  ASSERT_EQ(list.VetDocuments->size(), 2u);

  const models::VetDocument& first = (*list.VetDocuments)[0];
  ExpectAllSet(first, "VetDocument");
  ExpectSame(ExpectedVetDocument(), first, "VetDocument");

  // The second entry is compared against a record with only UUID and VetDStatus set, the two
  // elements it carries.
  models::VetDocument second;
  second.UUID = "vd2-uuid";
  second.VetDStatus = "WITHDRAWN";
  ExpectSame(second, (*list.VetDocuments)[1], "VetDocument[1]");
}

// The same route for a stock entry list: one entry, with the vet document list left unset.
TEST(ResultAnswer, StockEntryListFillsEveryField) {
  const std::string body = ResultEnvelope(kHead + R"(
        <apl:result>
          <merc:getStockEntryListResponse>
            <vd:stockEntryList count="1" total="1" offset="0">)" +
                                    kStockEntryXml + R"(
            </vd:stockEntryList>
          </merc:getStockEntryListResponse>
        </apl:result>)");
  Response got;
  Error err = DecodeEnvelope(body, got);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_EQ(got.Result.GetStockEntryListResponse.StockEntryList.Total, 1);
  EXPECT_EQ(got.Result.GetStockEntryListResponse.StockEntryList.Count, 1);
  EXPECT_FALSE(got.Result.GetVetDocumentListResponse.VetDocumentList.VetDocuments.has_value());
  ASSERT_TRUE(got.Result.GetStockEntryListResponse.StockEntryList.StockEntries.has_value());
  ASSERT_EQ(got.Result.GetStockEntryListResponse.StockEntryList.StockEntries->size(), 1u);
  const models::StockEntry& entry = got.Result.GetStockEntryListResponse.StockEntryList.StockEntries->front();
  ExpectAllSet(entry, "StockEntry");
  ExpectSame(ExpectedStockEntry(), entry, "StockEntry");
}

// A rejected application has no result and no rcvDate. The code attribute appears on both errors
// and error; the record holds one code and the error's text, with &lt; and &gt; decoded.
TEST(ResultAnswer, RejectionCarriesErrorCodeAndText) {
  const std::string body = ResultEnvelope(R"(
        <apl:applicationId>a-1</apl:applicationId>
        <apl:status>REJECTED</apl:status>
        <apl:errors code="APLM0012"><apl:error code="APLM0012">Документ &lt;vd1&gt; уже погашен</apl:error></apl:errors>)");
  Response got;
  Error err = DecodeEnvelope(body, got);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_EQ(got.Status, "REJECTED");
  EXPECT_EQ(got.Error.Code, "APLM0012");
  EXPECT_EQ(got.Error.Value, "Документ <vd1> уже погашен");
  // An absent rcvDate leaves the time at its zero value, with no error.
  EXPECT_TRUE(got.RcvDate.IsZero());
  EXPECT_FALSE(got.Result.GetVetDocumentListResponse.VetDocumentList.VetDocuments.has_value());
}

// Rows cover rcvDate edge cases. No element at all is accepted and leaves a zero time, while an
// empty, self-closed or whitespace-only element is refused. Whitespace around a valid time is
// dropped. Fractions scale to nanoseconds (.5 gives 500000000, .123456 gives 123456000), Z means
// offset 0, and -02:00 means -7200 seconds. An offset without minutes and a 32nd day are both
// refused.
TEST(ResultAnswer, ReceiptTimeEdgeCases) {
  struct Case {
    std::string element;  // the rcvDate element as sent, empty for none
    bool ok;
    VeskTime want;
  } cases[] = {
      {"", true, VeskTime()},
      {"<apl:rcvDate>\n\n2020-01-02T03:04:05+03:00\n</apl:rcvDate>", true,
       VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, 3 * 3600)},
      {"<apl:rcvDate>2020-01-02T03:04:05.5-02:00</apl:rcvDate>", true,
       VeskTime::Date(2020, 1, 2, 3, 4, 5, 500000000, -2 * 3600)},
      {"<apl:rcvDate></apl:rcvDate>", false, {}},
      {"<apl:rcvDate/>", false, {}},
      {"<apl:rcvDate>\n \n</apl:rcvDate>", false, {}},
      {"<apl:rcvDate> 2020-01-02T03:04:05+03:00</apl:rcvDate>", true,
       VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, 3 * 3600)},
      {"<apl:rcvDate>2020-01-02T03:04:05.123456Z</apl:rcvDate>", true,
       VeskTime::Date(2020, 1, 2, 3, 4, 5, 123456000, 0)},
      {"<apl:rcvDate>2020-01-02T03:04:05+03</apl:rcvDate>", false, {}},
      {"<apl:rcvDate>2020-01-32T03:04:05+03:00</apl:rcvDate>", false, {}},
  };
  for (const Case& c : cases) {
    Response got;
    // Only a status precedes the row's element, so the rcvDate element is the only part that
    // varies between rows.
    Error err = DecodeEnvelope(ResultEnvelope("<apl:status>COMPLETED</apl:status>" + c.element), got);
    EXPECT_EQ(err.ok(), c.ok) << c.element << ": " << err.Text();
    if (c.ok) {
      EXPECT_TRUE(got.RcvDate == c.want) << c.element << ": " << got.RcvDate.String();
    } else {
      // A refused row must name rcvDate in its error text, so that the message points at the
      // element at fault.
      EXPECT_NE(err.Text().find("rcvDate"), std::string::npos) << err.Text();
    }
  }
}

}  // namespace
}  // namespace vesk::xml
