// The three operation bodies as the remote service receives them, byte for byte.
#include <gtest/gtest.h>

#include "models/requests.h"
#include "nxml/nxml.h"

namespace vesk::nxml {
namespace {

using namespace models;

// Failure is reported through EXPECT, and the value is returned anyway, so the following
// comparison shows what was produced.
std::string Written(const Result<std::string>& r) {
  EXPECT_TRUE(r.ok()) << r.error().Text();
  return r.value();
}

// Only the second member is set; the empty first one is left out, so the prefixed form writes just
// bs:guid.
models::UUIDGUID Guid(std::string g) { return {"", std::move(g)}; }

ProcessIncomingConsignmentRequest AcceptedMilk() {
  ProcessIncomingConsignmentRequest r;
  r.LocalTransactionId = "6f1c2a9e-3b7d-4e21-9a5c-0d8e7f6a5b4c";
  r.Login = "ivanov";
  auto& d = r.Delivery;
  d.DeliveryDate = "2021-04-02T10:15:00+03:00";
  // The two Guid values become the consignor's dt:businessEntity and dt:enterprise elements.
  d.Consignor = {Guid("be-1"), Guid("ent-1"), ""};
  d.Consignee = {Guid("be-2"), Guid("ent-2"), ""};
  auto& b = d.Consignment;
  b.ProductType = "1";
  b.Product = Guid("p-1");
  b.SubProduct = Guid("sp-1");
  b.ProductItem.Name = "Молоко";
  b.Volume = 333;
  b.Unit = Guid("u-1");
  // The four numbers are year, month, day and hour; hour 0 is left out of the written date.
  b.DateOfProduction.FirstDate = {2021, 3, 30, 0};
  b.ExpiryDate.FirstDate = {2021, 4, 10, 0};
  // Each list entry becomes one vd:batchID element.
  b.BatchID = std::vector<std::string>{"B-7"};
  b.Perishable = true;
  b.Origin.Country.GUID = "c-ru";
  d.TransportInfo.TransportType = "1";
  d.TransportInfo.TransportNumber.VehicleNumber = "А123ВС77";
  d.TransportStorageType = "FROZEN";
  // In order: issueSeries, issueNumber, issueDate and type. The fifth member is empty here and is
  // not written.
  d.AccompanyingForms.Waybill = {"ТТН", "42", "2021-04-01", "1", ""};
  d.AccompanyingForms.VetCertificate = "doc-uuid";
  r.DeliveryFacts = {"ELECTRONIC", {"ivanov", "CORRESPONDS"}, {"ivanov", "CORRESPONDS"}, "ACCEPT_ALL"};
  return r;
}

// A prefix of one blank and an indent of one blank; the root element is indented by the prefix
// alone.
TEST(Requests, IncomingConsignmentAcceptance) {
  // No broker: its element is still written, empty, on one line. The origin's
  // product item has no "omitempty" and stays as an empty element too.
  EXPECT_EQ(Written(MarshalIndent(AcceptedMilk(), " ", " ")),
            R"xml( <vesk:processIncomingConsignmentRequest>
  <vesk:localTransactionId>6f1c2a9e-3b7d-4e21-9a5c-0d8e7f6a5b4c</vesk:localTransactionId>
  <vesk:initiator>
   <vd:login>ivanov</vd:login>
  </vesk:initiator>
  <vesk:delivery>
   <vd:deliveryDate>2021-04-02T10:15:00+03:00</vd:deliveryDate>
   <vd:consignor>
    <dt:businessEntity>
     <bs:guid>be-1</bs:guid>
    </dt:businessEntity>
    <dt:enterprise>
     <bs:guid>ent-1</bs:guid>
    </dt:enterprise>
   </vd:consignor>
   <vd:consignee>
    <dt:businessEntity>
     <bs:guid>be-2</bs:guid>
    </dt:businessEntity>
    <dt:enterprise>
     <bs:guid>ent-2</bs:guid>
    </dt:enterprise>
   </vd:consignee>
   <vd:consignment>
    <vd:productType>1</vd:productType>
    <vd:product>
     <bs:guid>p-1</bs:guid>
    </vd:product>
    <vd:subProduct>
     <bs:guid>sp-1</bs:guid>
    </vd:subProduct>
    <vd:productItem>
     <dt:name>Молоко</dt:name>
    </vd:productItem>
    <vd:volume>333</vd:volume>
    <vd:unit>
     <bs:guid>u-1</bs:guid>
    </vd:unit>
    <vd:dateOfProduction>
     <vd:firstDate>
      <dt:year>2021</dt:year>
      <dt:month>3</dt:month>
      <dt:day>30</dt:day>
     </vd:firstDate>
    </vd:dateOfProduction>
    <vd:expiryDate>
     <vd:firstDate>
      <dt:year>2021</dt:year>
      <dt:month>4</dt:month>
      <dt:day>10</dt:day>
     </vd:firstDate>
    </vd:expiryDate>
    <vd:batchID>B-7</vd:batchID>
    <vd:perishable>true</vd:perishable>
    <vd:origin>
     <vd:productItem></vd:productItem>
     <vd:country>
      <bs:guid>c-ru</bs:guid>
     </vd:country>
    </vd:origin>
   </vd:consignment>
   <vd:broker></vd:broker>
   <vd:transportInfo>
    <vd:transportType>1</vd:transportType>
    <vd:transportNumber>
     <vd:vehicleNumber>А123ВС77</vd:vehicleNumber>
    </vd:transportNumber>
   </vd:transportInfo>
   <vd:transportStorageType>FROZEN</vd:transportStorageType>
   <vd:accompanyingForms>
    <vd:waybill>
     <vd:issueSeries>ТТН</vd:issueSeries>
     <vd:issueNumber>42</vd:issueNumber>
     <vd:issueDate>2021-04-01</vd:issueDate>
     <vd:type>1</vd:type>
    </vd:waybill>
    <vd:vetCertificate>
     <bs:uuid>doc-uuid</bs:uuid>
    </vd:vetCertificate>
   </vd:accompanyingForms>
  </vesk:delivery>
  <vesk:deliveryFacts>
   <vd:vetCertificatePresence>ELECTRONIC</vd:vetCertificatePresence>
   <vd:docInspection>
    <vd:responsible>
     <vd:login>ivanov</vd:login>
    </vd:responsible>
    <vd:result>CORRESPONDS</vd:result>
   </vd:docInspection>
   <vd:vetInspection>
    <vd:responsible>
     <vd:login>ivanov</vd:login>
    </vd:responsible>
    <vd:result>CORRESPONDS</vd:result>
   </vd:vetInspection>
   <vd:decision>ACCEPT_ALL</vd:decision>
  </vesk:deliveryFacts>
 </vesk:processIncomingConsignmentRequest>)xml");
}

TEST(Requests, IncomingConsignmentWithRelatedDocumentInsteadOfWaybill) {
  ProcessIncomingConsignmentRequest r = AcceptedMilk();
  r.Delivery.AccompanyingForms.RelatedDocument = r.Delivery.AccompanyingForms.Waybill;
  r.Delivery.AccompanyingForms.RelatedDocument.RelationshipType = "6";
  // Clearing the waybill leaves every field empty, so the element is dropped entirely. The related
  // document, with its added relationship type, is written after vd:vetCertificate.
  r.Delivery.AccompanyingForms.Waybill = {};
  const std::string text = Written(MarshalIndent(r, " ", " "));
  EXPECT_EQ(text.find("vd:waybill"), std::string::npos);
  EXPECT_NE(text.find(R"xml(
    <vd:vetCertificate>
     <bs:uuid>doc-uuid</bs:uuid>
    </vd:vetCertificate>
    <vd:relatedDocument>
     <vd:issueSeries>ТТН</vd:issueSeries>
     <vd:issueNumber>42</vd:issueNumber>
     <vd:issueDate>2021-04-01</vd:issueDate>
     <vd:type>1</vd:type>
     <vd:relationshipType>6</vd:relationshipType>
    </vd:relatedDocument>
   </vd:accompanyingForms>
)xml"),
            std::string::npos)
      << text;
}

TEST(Requests, DiscrepancyResolution) {
  resolveDiscrepancyRequest r;
  r.LocalTransactionId = "tx-1";
  r.Initiator = "ivanov";
  r.Enterprise = "ent-1";
  // 500000000 ns is half a second, which the prefixed form writes as ".5". The plain view would
  // drop it.
  r.InventoryDate = VeskTime::Date(2021, 4, 2, 10, 15, 0, 500000000, 3 * 3600);
  r.Responsible = "ivanov";
  // The Id becomes the id attribute of vesk:stockDiscrepancy, not a child element.
  r.StockDiscrepancy.Id = "doc1";
  r.StockDiscrepancy.StockEntry.UUID = "se-uuid";
  Batch& b = r.StockDiscrepancy.StockEntry.Batch;
  b.ProductType = "1";
  b.Product = Guid("p-1");
  b.SubProduct = Guid("sp-1");
  b.ProductItem.GUID = "pi-1";
  b.ProductItem.Name = "Сыр";
  b.Volume = 12.5;
  b.Unit = Guid("u-1");
  // The first value becomes the for attribute; the other two become vd:reason/vd:name and
  // vd:description.
  r.DiscrepancyReport = {"doc1", "несоотвествие остатков продукции", "по результам ревизии"};
  EXPECT_EQ(Written(MarshalIndent(r, "", "  ")),
            R"xml(<vesk:resolveDiscrepancyRequest>
  <vesk:localTransactionId>tx-1</vesk:localTransactionId>
  <vesk:initiator>
    <vd:login>ivanov</vd:login>
  </vesk:initiator>
  <vesk:enterprise>
    <bs:guid>ent-1</bs:guid>
  </vesk:enterprise>
  <vesk:inventoryDate>2021-04-02T10:15:00.5+03:00</vesk:inventoryDate>
  <vesk:responsible>
    <vd:login>ivanov</vd:login>
  </vesk:responsible>
  <vesk:stockDiscrepancy id="doc1">
    <vd:resultingList>
      <vd:stockEntry>
        <bs:uuid>se-uuid</bs:uuid>
        <vd:batch>
          <vd:productType>1</vd:productType>
          <vd:product>
            <bs:guid>p-1</bs:guid>
          </vd:product>
          <vd:subProduct>
            <bs:guid>sp-1</bs:guid>
          </vd:subProduct>
          <vd:productItem>
            <bs:guid>pi-1</bs:guid>
            <dt:name>Сыр</dt:name>
          </vd:productItem>
          <vd:volume>12.5</vd:volume>
          <vd:unit>
            <bs:guid>u-1</bs:guid>
          </vd:unit>
          <vd:perishable>false</vd:perishable>
        </vd:batch>
      </vd:stockEntry>
    </vd:resultingList>
  </vesk:stockDiscrepancy>
  <vesk:discrepancyReport for="doc1">
    <vd:reason>
      <vd:name>несоотвествие остатков продукции</vd:name>
    </vd:reason>
    <vd:description>по результам ревизии</vd:description>
  </vesk:discrepancyReport>
</vesk:resolveDiscrepancyRequest>)xml");
}

TEST(Requests, OutgoingConsignmentPreparation) {
  // Only the root-level ids, the delivery date and the consignor are set. Everything else shows
  // which empty elements stay and which vanish.
  PrepareOutgoingConsignmentRequest r;
  r.LocalTransactionId = "tx-2";
  r.Initiator = "ivanov";
  r.Delivery.DeliveryDate = VeskTime::Date(2021, 4, 2, 10, 15, 0, 0, 3 * 3600);
  r.Delivery.Consignor.BusinessEntity.GUID = "issuer-1";
  r.Delivery.Consignor.Enterprise.GUID = "ent-1";
  // Broker and TransportInfo have no annotation: elements named after the
  // fields. The empty waybill list writes nothing.
  EXPECT_EQ(Written(MarshalIndent(r, "", "  ")),
            R"xml(<vesk:prepareOutgoingConsignmentRequest>
  <vesk:localTransactionId>tx-2</vesk:localTransactionId>
  <vesk:initiator>
    <vd:login>ivanov</vd:login>
  </vesk:initiator>
  <vesk:delivery>
    <vd:deliveryDate>2021-04-02T10:15:00+03:00</vd:deliveryDate>
    <vd:consignor>
      <dt:businessEntity>
        <bs:guid>issuer-1</bs:guid>
      </dt:businessEntity>
      <dt:enterprise>
        <bs:guid>ent-1</bs:guid>
      </dt:enterprise>
    </vd:consignor>
    <vd:consignee></vd:consignee>
    <vd:consignment>
      <vd:volume>0</vd:volume>
      <vd:unit>
        <bs:guid></bs:guid>
      </vd:unit>
      <vd:sourceStockEntry>
        <bs:uuid></bs:uuid>
      </vd:sourceStockEntry>
    </vd:consignment>
    <Broker></Broker>
    <TransportInfo></TransportInfo>
    <vd:accompanyingForms>
      <vd:vetCertificate>
        <vd:authentication>
          <vd:purpose>
            <bs:guid></bs:guid>
          </vd:purpose>
          <vd:cargoInspected>false</vd:cargoInspected>
          <vd:cargoExpertized></vd:cargoExpertized>
          <vd:locationProsperity></vd:locationProsperity>
        </vd:authentication>
      </vd:vetCertificate>
    </vd:accompanyingForms>
  </vesk:delivery>
</vesk:prepareOutgoingConsignmentRequest>)xml");
}

TEST(Requests, OutgoingWaybillsWrittenOnePerEntryUnderTheFieldName) {
  PrepareOutgoingConsignmentRequest r;
  // Each entry is written as its own element named after the field, Waybills, with only its issue
  // number set.
  r.Delivery.AccompanyingForms.Waybills = std::vector<ReferencedDocument>{{"", "1", "", "", ""}, {"", "2", "", "", ""}};
  const std::string text = Written(MarshalIndent(r, "", ""));
  EXPECT_NE(text.find("<vd:accompanyingForms><Waybills><vd:issueNumber>1</vd:issueNumber></Waybills>"
                      "<Waybills><vd:issueNumber>2</vd:issueNumber></Waybills><vd:vetCertificate>"),
            std::string::npos)
      << text;
}

TEST(Requests, TimeOutsideFourDigitYearsFails) {
  resolveDiscrepancyRequest r;
  // The year 10000 has no four-digit form. The write fails with a range error and leaves an empty
  // value.
  r.InventoryDate = VeskTime::Date(10000, 1, 1, 0, 0, 0, 0, 0);
  Result<std::string> out = MarshalIndent(r, "", "  ");
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error().Text().find("year outside of range [0,9999]"), std::string::npos) << out.error().Text();
  EXPECT_EQ(out.value(), "");
}

}  // namespace
}  // namespace vesk::nxml
