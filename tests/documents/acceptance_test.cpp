// Accepting incoming consignments: the request each accepted document
// becomes, which documents are skipped, and that one document is queued once
// however many acceptances name it at the same moment.
#include <atomic>
#include <thread>

#include "documents/fixture.h"

namespace vesk::documents::testing {
namespace {

using application::kInProcess;
using application::kProcessIncoming;

// Adds to the Documents fixture a builder for a fully filled incoming document and a helper that
// posts an acceptance for it.
class Acceptance : public Documents {
 protected:
  // An incoming document of `enterprise` with every part the request takes
  // from it: a route of two points, a related document before the waybill,
  // three packages (the middle one empty) and no broker.
  models::VetDocument Incoming(const std::string& uuid, const std::string& enterprise) {
    models::VetDocument d;
    d.UUID = uuid;
    d.LocalStatus = "INCOMING";
    d.IssueDate = "2025-03-05";
    models::CertifiedConsignment& c = d.CertifiedConsignment;
    // The consignor has no business-entity uuid, so the request names only its guid, and its
    // globalID 4600000000001 is sent.
    c.Consignor = {{"", "be-consignor"}, {"", "ent-consignor"}, "4600000000001"};
    // The consignee's empty globalID is left out of the request, while both its uuid and guid go
    // in.
    c.Consignee = {{"be-uuid", "be-consignee"}, {"", enterprise}, ""};
    c.TransportInfo.TransportType = "1";
    // The request's transportInfo comes from the last route point's NextTransport, vehicle
    // Е222КХ50 with trailer ЕК3333. This vehicle number never appears in it.
    c.TransportInfo.TransportNumber.VehicleNumber = "А111АА77";
    c.TransportStorageType = "CHILLED";
    models::RoutePoint from, to;
    from.SqnId = "1";
    from.Location.Name = "Склад отправителя";
    from.NextTransport.TransportType = "2";
    from.NextTransport.TransportNumber.WagonNumber = "12345678";
    to.SqnId = "2";
    to.Transhipment = true;
    to.NextTransport.TransportType = "1";
    to.NextTransport.TransportNumber.VehicleNumber = "Е222КХ50";
    to.NextTransport.TransportNumber.TrailerNumber = "ЕК3333";
    c.ShipmentRoute = std::vector<models::RoutePoint>{from, to};
    models::Batch& b = c.Batch;
    b.ProductType = "3";
    b.Product = {"p-uuid", "p-guid"};
    b.SubProduct = {"", "sp-guid"};
    b.ProductItem.UUID = "pi-uuid";
    b.ProductItem.GUID = "pi-guid";
    b.ProductItem.Name = "Сыр «Российский»";
    // The request's productItem carries no globalID, yet the stored copy must still hold this one
    // after acceptance.
    b.ProductItem.GlobalId = "4602000000003";
    b.ProductItem.Code = "ART-103";
    b.ProductItem.Packaging.PackagingType.Name = "Коробка";
    b.ProductItem.Packaging.PackagingType.GlobalID = "BX";
    b.ProductItem.Packaging.Quantity = 10;
    // 1.5e6f is written as 1.5e+06, so the number format is part of the expected request.
    b.Volume = 1.5e6f;
    b.Unit = {"", "u-kg"};
    b.DateOfProduction.FirstDate = {2025, 3, 5, 8};
    // An hour of 0 is omitted from the request, while hour 8 of the production date is written.
    b.ExpiryDate.FirstDate = {2025, 4, 4, 0};
    b.ExpiryDate.SecondDate = {2025, 5, 4, 0};
    // Each batch id becomes its own vd:batchID element.
    b.BatchID = std::vector<std::string>{"П-1", "L2"};
    b.Perishable = true;
    b.Origin.ProductItem.GUID = "pi-guid";
    b.Origin.ProductItem.GlobalId = "4602000000003";
    b.Origin.Country = {"", "c-ru", "Россия"};
    b.Origin.Producer = std::vector<models::Producer>{{{"", "ent-producer"}, "PRODUCER"}};
    models::Package box, nothing, crate;
    box.Level = "4";
    box.PackingType.Name = "Ящик";
    // Packing-type global ids are not sent but are kept in the stored copy. "42<&>" below checks
    // that mark values are escaped.
    box.PackingType.GlobalID = "CT";
    box.Quantity = 2;
    box.Volume = 12.5f;
    box.ProductMarks = std::vector<models::ProductMark>{{"BN", "П-1"}, {"UNDEFINED", "42<&>"}};
    crate.Level = "2";
    crate.Quantity = 5;
    // The empty middle package yields no dt:package element, so the request lists two packages.
    b.PackageList.Package = std::vector<models::Package>{box, nothing, crate};
    b.Owner = {"owner-uuid", "be-consignor"};
    // The first reference (ТОРГ, type 6) goes as the related document, and the second (ТН) is not
    // sent.
    d.ReferencedDocuments = std::vector<models::ReferencedDocument>{{"ТОРГ", "12/3", "2025-03-05", "6", "6"},
                                                                    {"ТН", "777", "2025-03-05", "1", "1"}};
    return d;
  }

  // Stores the document and asks the route to accept `uuids`.
  http::testing::Reply Accept(const std::string& enterprise, const std::string& uuids_json) {
    // Only posts uuids_json to the enterprise's route. The document must already be in
    // vetdocuments_.
    return Call("POST", At(enterprise, "vetdocuments/processIncoming"), uuids_json);
  }
};

// `text` with the enterprise GUID in place of {enterprise}.
std::string Golden(std::string text, const std::string& enterprise) {
  const std::string_view placeholder = "{enterprise}";
  // Only the first "{enterprise}" is replaced. If there is none, find gives npos and
  // std::string::replace throws std::out_of_range.
  return text.replace(text.find(placeholder), placeholder.size(), enterprise);
}

// The queued request with its two values of the moment masked.
std::string Shape(const models::Application& a) {
  // The transaction id and delivery date differ on each run, so they become TX and NOW before the
  // request is compared.
  return Masked(Masked(a.DataRawXML, "vesk:localTransactionId", "TX"), "vd:deliveryDate", "NOW");
}

TEST_F(Acceptance, AnIncomingDocumentBecomesOneAcceptanceRequest) {
  const std::string e = Enterprise(0);
  // MISMATCH shows up only in vetInspection's result, while docInspection stays CORRESPONDS.
  SetRunLevel([](models::RunLevelSettings& r) { r.VetInspectionResult = "MISMATCH"; });
  const models::VetDocument d = Incoming("doc-1", e);
  // Store returns an error that tests false on success.
  ASSERT_FALSE(vetdocuments_->Store(d));
  const auto r = Accept(e, "[\"doc-1\"]");
  EXPECT_EQ(r.status, 200);
  // Acceptance only queues the request and answers 200 with an empty body.
  EXPECT_EQ(r.body, "");
  const models::Application a = Only();
  EXPECT_EQ(a.Type, kProcessIncoming);
  EXPECT_EQ(a.ReferencedDocumentID, "doc-1");
  EXPECT_EQ(a.EnterpriseGUID, e);
  // The delivery date is masked in the comparison below, so its format is checked here by parsing
  // it as service time.
  EXPECT_TRUE(models::VeskTime::ParseService(Between(a.DataRawXML, "vd:deliveryDate")).ok());
  // The broker element is written even though the document has no broker. The initiator and
  // responsible logins appear with &, < and > escaped.
  EXPECT_EQ(Shape(a), Golden(R"xml( <vesk:processIncomingConsignmentRequest>
  <vesk:localTransactionId>TX</vesk:localTransactionId>
  <vesk:initiator>
   <vd:login>инспектор&amp;&lt;1&gt;</vd:login>
  </vesk:initiator>
  <vesk:delivery>
   <vd:deliveryDate>NOW</vd:deliveryDate>
   <vd:consignor>
    <dt:businessEntity>
     <bs:guid>be-consignor</bs:guid>
    </dt:businessEntity>
    <dt:enterprise>
     <bs:guid>ent-consignor</bs:guid>
    </dt:enterprise>
    <dt:globalID>4600000000001</dt:globalID>
   </vd:consignor>
   <vd:consignee>
    <dt:businessEntity>
     <bs:uuid>be-uuid</bs:uuid>
     <bs:guid>be-consignee</bs:guid>
    </dt:businessEntity>
    <dt:enterprise>
     <bs:guid>{enterprise}</bs:guid>
    </dt:enterprise>
   </vd:consignee>
   <vd:consignment>
    <vd:productType>3</vd:productType>
    <vd:product>
     <bs:uuid>p-uuid</bs:uuid>
     <bs:guid>p-guid</bs:guid>
    </vd:product>
    <vd:subProduct>
     <bs:guid>sp-guid</bs:guid>
    </vd:subProduct>
    <vd:productItem>
     <bs:uuid>pi-uuid</bs:uuid>
     <bs:guid>pi-guid</bs:guid>
     <dt:name>Сыр «Российский»</dt:name>
     <dt:code>ART-103</dt:code>
     <Packaging>
      <dt:packagingType>
       <dt:name>Коробка</dt:name>
       <dt:globalID>BX</dt:globalID>
      </dt:packagingType>
      <vd:quantity>10</vd:quantity>
     </Packaging>
    </vd:productItem>
    <vd:volume>1.5e+06</vd:volume>
    <vd:unit>
     <bs:guid>u-kg</bs:guid>
    </vd:unit>
    <vd:dateOfProduction>
     <vd:firstDate>
      <dt:year>2025</dt:year>
      <dt:month>3</dt:month>
      <dt:day>5</dt:day>
      <dt:hour>8</dt:hour>
     </vd:firstDate>
    </vd:dateOfProduction>
    <vd:expiryDate>
     <vd:firstDate>
      <dt:year>2025</dt:year>
      <dt:month>4</dt:month>
      <dt:day>4</dt:day>
     </vd:firstDate>
     <vd:secondDate>
      <dt:year>2025</dt:year>
      <dt:month>5</dt:month>
      <dt:day>4</dt:day>
     </vd:secondDate>
    </vd:expiryDate>
    <vd:batchID>П-1</vd:batchID>
    <vd:batchID>L2</vd:batchID>
    <vd:perishable>true</vd:perishable>
    <vd:origin>
     <vd:productItem>
      <bs:guid>pi-guid</bs:guid>
     </vd:productItem>
     <vd:country>
      <bs:guid>c-ru</bs:guid>
      <dt:name>Россия</dt:name>
     </vd:country>
     <vd:producer>
      <dt:enterprise>
       <bs:guid>ent-producer</bs:guid>
      </dt:enterprise>
      <dt:role>PRODUCER</dt:role>
     </vd:producer>
    </vd:origin>
    <vd:packageList>
     <dt:package>
      <dt:level>4</dt:level>
      <dt:packingType>
       <dt:name>Ящик</dt:name>
      </dt:packingType>
      <dt:quantity>2</dt:quantity>
      <dt:volume>12.5</dt:volume>
      <dt:productMarks class="BN">П-1</dt:productMarks>
      <dt:productMarks class="UNDEFINED">42&lt;&amp;&gt;</dt:productMarks>
     </dt:package>
     <dt:package>
      <dt:level>2</dt:level>
      <dt:quantity>5</dt:quantity>
     </dt:package>
    </vd:packageList>
    <vd:owner>
     <bs:uuid>owner-uuid</bs:uuid>
     <bs:guid>be-consignor</bs:guid>
    </vd:owner>
   </vd:consignment>
   <vd:broker></vd:broker>
   <vd:transportInfo>
    <vd:transportType>1</vd:transportType>
    <vd:transportNumber>
     <vd:vehicleNumber>Е222КХ50</vd:vehicleNumber>
     <vd:trailerNumber>ЕК3333</vd:trailerNumber>
    </vd:transportNumber>
   </vd:transportInfo>
   <vd:transportStorageType>CHILLED</vd:transportStorageType>
   <vd:accompanyingForms>
    <vd:vetCertificate>
     <bs:uuid>doc-1</bs:uuid>
    </vd:vetCertificate>
    <vd:relatedDocument>
     <vd:issueSeries>ТОРГ</vd:issueSeries>
     <vd:issueNumber>12/3</vd:issueNumber>
     <vd:issueDate>2025-03-05</vd:issueDate>
     <vd:type>6</vd:type>
     <vd:relationshipType>6</vd:relationshipType>
    </vd:relatedDocument>
   </vd:accompanyingForms>
  </vesk:delivery>
  <vesk:deliveryFacts>
   <vd:vetCertificatePresence>ELECTRONIC</vd:vetCertificatePresence>
   <vd:docInspection>
    <vd:responsible>
     <vd:login>инспектор&amp;&lt;1&gt;</vd:login>
    </vd:responsible>
    <vd:result>CORRESPONDS</vd:result>
   </vd:docInspection>
   <vd:vetInspection>
    <vd:responsible>
     <vd:login>инспектор&amp;&lt;1&gt;</vd:login>
    </vd:responsible>
    <vd:result>MISMATCH</vd:result>
   </vd:vetInspection>
   <vd:decision>ACCEPT_ALL</vd:decision>
  </vesk:deliveryFacts>
 </vesk:processIncomingConsignmentRequest>)xml", e));

  // The document is in process with the application; the stored copy keeps
  // the global ids the request left out.
  const models::VetDocument after = vetdocuments_->GetByUUID(e, "doc-1").value();
  // After acceptance, the stored document is in process and linked to the queued application.
  EXPECT_EQ(after.LocalStatus, kInProcess);
  EXPECT_EQ(after.ApplicationID, a.Id);
  EXPECT_EQ(after.CertifiedConsignment.Batch.ProductItem.GlobalId, "4602000000003");
  EXPECT_EQ(after.CertifiedConsignment.Batch.Origin.ProductItem.GlobalId, "4602000000003");
  // CT is the first package's packing-type global id, which the request left out.
  EXPECT_EQ((*after.CertifiedConsignment.Batch.PackageList.Package)[0].PackingType.GlobalID, "CT");
}

// A first reference of type 1 is sent as a waybill before the certificate, and any other type as a
// relatedDocument after it. Empty fields are omitted, and later references are dropped.
TEST_F(Acceptance, OnlyTheFirstReferencedDocumentGoesAsWaybillOrRelatedDocument) {
  const std::string e = Enterprise(1);
  struct Case {
    std::vector<models::ReferencedDocument> referenced;
    std::string forms;  // what follows the certificate's uuid up to the end of the forms
    std::string before;  // what precedes the certificate
  } cases[] = {
      {{{"ТН", "777", "2025-03-05", "1", "1"}, {"ТОРГ", "12/3", "2025-03-05", "6", "6"}},
       "</bs:uuid>\n    </vd:vetCertificate>\n   </vd:accompanyingForms>",
       "   <vd:accompanyingForms>\n    <vd:waybill>\n     <vd:issueSeries>ТН</vd:issueSeries>\n"
       "     <vd:issueNumber>777</vd:issueNumber>\n     <vd:issueDate>2025-03-05</vd:issueDate>\n"
       "     <vd:type>1</vd:type>\n    </vd:waybill>\n    <vd:vetCertificate>"},
      {{{"", "1", "", "", "6"}},
       "</bs:uuid>\n    </vd:vetCertificate>\n    <vd:relatedDocument>\n     <vd:issueNumber>1</vd:issueNumber>\n"
       "     <vd:relationshipType>6</vd:relationshipType>\n    </vd:relatedDocument>\n   </vd:accompanyingForms>",
       "   <vd:accompanyingForms>\n    <vd:vetCertificate>"},
      {{}, "</bs:uuid>\n    </vd:vetCertificate>\n   </vd:accompanyingForms>",
       "   <vd:accompanyingForms>\n    <vd:vetCertificate>"},
  };
  // Each case uses its own uuid, doc-0 to doc-2, so its request can be picked out among all those
  // queued so far.
  for (size_t i = 0; i < std::size(cases); ++i) {
    models::VetDocument d = Incoming("doc-" + std::to_string(i), e);
    d.ReferencedDocuments = cases[i].referenced;
    ASSERT_FALSE(vetdocuments_->Store(d));
    ASSERT_EQ(Accept(e, "[\"" + d.UUID + "\"]").status, 200);
    const std::vector<models::Application> queued = OfType(kProcessIncoming);
    std::string body;
    for (const models::Application& a : queued) {
      if (a.ReferencedDocumentID == d.UUID) body = a.DataRawXML;
    }
    // The text before the certificate, its uuid line and the rest are matched as one string, so
    // order and indentation are checked too.
    EXPECT_NE(body.find(cases[i].before + "\n     <bs:uuid>" + d.UUID + cases[i].forms), std::string::npos)
        << i << "\n" << body;
  }
}

TEST_F(Acceptance, DocumentsThatAreNotIncomingOrNotStoredAreSkipped) {
  const std::string e = Enterprise(0);
  models::VetDocument incoming = Incoming("doc-in", e), busy = Incoming("doc-busy", e);
  // IN_PROCESS and REJECTED documents are stored but not INCOMING, so acceptance must skip them.
  busy.LocalStatus = "IN_PROCESS";
  models::VetDocument refused = Incoming("doc-refused", e);
  refused.LocalStatus = "REJECTED";
  for (const models::VetDocument* d : {&incoming, &busy, &refused}) ASSERT_FALSE(vetdocuments_->Store(*d));

  vesk::testing::CapturedLog log(log::Level::kError);
  // The list holds two skipped documents, one unknown uuid and doc-in twice. Only doc-in should be
  // queued, once, and the reply is still 200.
  const auto r = Accept(e, R"(["doc-busy","doc-missing","doc-in","doc-refused","doc-in"])");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");
  const models::Application a = Only();
  EXPECT_EQ(a.ReferencedDocumentID, "doc-in") << "once, though listed twice";
  EXPECT_EQ(vetdocuments_->GetByUUID(e, "doc-in")->ApplicationID, a.Id);
  EXPECT_EQ(vetdocuments_->GetByUUID(e, "doc-busy")->LocalStatus, "IN_PROCESS");
  EXPECT_EQ(vetdocuments_->GetByUUID(e, "doc-refused")->LocalStatus, "REJECTED");
  const std::string logged = log.Text();
  size_t lines = 0;
  // Lines are counted by '\n'. Exactly one error line is expected, the not-found one for
  // doc-missing, since the skipped documents log none.
  for (size_t at = logged.find('\n'); at != std::string::npos; at = logged.find('\n', at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << logged;
  EXPECT_NE(logged.find("Requested Item is not found"), std::string::npos) << logged;
}

// Only a JSON array of strings is taken. An empty array gives 200 and queues nothing, while an
// object, a number array, an empty body or plain text get 422.
TEST_F(Acceptance, ABodyThatIsNotAListOfUUIDsIsRefusedAndAnEmptyListQueuesNothing) {
  const std::string e = Enterprise(0);
  ASSERT_FALSE(vetdocuments_->Store(Incoming("doc-1", e)));
  struct Case {
    std::string body, content_type;
    int status;
  } cases[] = {
      {"[]", "application/json", 200},
      {"{\"UUID\":\"doc-1\"}", "application/json", 422},
      {"[1]", "application/json", 422},
      {"", "application/json", 422},
      {"doc-1", "text/plain", 422},
  };
  for (const Case& c : cases) {
    const auto r = Call("POST", At(e, "vetdocuments/processIncoming"), c.body, c.content_type);
    EXPECT_EQ(r.status, c.status) << c.body;
    if (c.status == 422) {
      EXPECT_EQ(r.body.front(), '"') << c.body << ": a bare JSON string";
    }
  }
  // No case queued anything, and doc-1 is still INCOMING.
  EXPECT_TRUE(Applications().empty());
  EXPECT_EQ(vetdocuments_->GetByUUID(e, "doc-1")->LocalStatus, "INCOMING");
}

TEST_F(Acceptance, OverlappingAcceptancesOfOneDocumentQueueItOnce) {
  const std::string e = Enterprise(0);
  ASSERT_FALSE(vetdocuments_->Store(Incoming("doc-1", e)));
  constexpr int kCallers = 8;
  std::atomic<int> ready{0};
  std::vector<Error> results(kCallers);
  std::vector<std::thread> callers;
  // All eight threads wait on the ready counter until every one has started, so their calls
  // overlap as much as possible.
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      ++ready;
      while (ready < kCallers) std::this_thread::yield();
      // The calls go straight to vetdocs_, without HTTP, so only the acceptance logic itself is
      // racing.
      results[i] = vetdocs_->ProcessIncoming("оператор", e, {"doc-1"});
    });
  }
  for (std::thread& t : callers) t.join();
  for (const Error& r : results) EXPECT_TRUE(r.ok()) << r.Text();
  // Every caller succeeds, yet only one request is queued.
  EXPECT_EQ(OfType(kProcessIncoming).size(), 1u);

  // The refusal that settles it: the document left "INCOMING" in between.
  models::VetDocument stale = Incoming("doc-1", e);
  // The stale copy still says INCOMING, but the stored document is in process. New refuses with
  // ErrNotIncoming and queues nothing more.
  EXPECT_TRUE(app_->New("<x/>", kProcessIncoming, "doc-1", e, &stale).SameAs(application::ErrNotIncoming()));
  EXPECT_EQ(OfType(kProcessIncoming).size(), 1u);
}

TEST_F(Acceptance, AnAcceptedDocumentLeavesTheStoreAndTheServicesLists) {
  const std::string e = Enterprise(3);
  // Five documents are fetched. The first and fourth are accepted, and the other three must
  // remain.
  FetchDocuments(e, 5);
  const std::vector<models::VetDocument> fetched = vetdocuments_->GetByEnterprise(e).value();
  const std::string first = fetched[0].UUID, second = fetched[3].UUID;
  ASSERT_EQ(Accept(e, "[\"" + first + "\",\"" + second + "\"]").status, 200);
  EXPECT_EQ(OfType(kProcessIncoming).size(), 2u);
  for (const std::string& uuid : {first, second}) EXPECT_EQ(vetdocuments_->GetByUUID(e, uuid)->LocalStatus, kInProcess);
  // Running the pipeline drains the queue, and accepted documents leave the store, so the count
  // drops from 5 to 3 and their lookups give 404.
  RunPipeline();
  EXPECT_TRUE(Applications().empty());
  EXPECT_EQ(vetdocuments_->GetNumberOfVetDocuments(e), 3);
  for (const std::string& uuid : {first, second}) {
    EXPECT_EQ(Call("GET", At(e, "vetdocument/" + uuid)).status, 404);
  }

  // Fetched anew, the service lists the other three only.
  ASSERT_EQ(Call("GET", At(e, "vetdocuments/deleteAll")).status, 200);
  ASSERT_EQ(Call("GET", At(e, "vetdocuments/fetchAllIncomingFromVesk")).status, 200);
  RunPipeline();
  EXPECT_EQ(vetdocuments_->GetNumberOfVetDocuments(e), 3);
  EXPECT_EQ(Call("GET", At(e, "vetdocument/" + first)).status, 404);

  // A document the service does not know is rejected, and marked so.
  ASSERT_FALSE(vetdocuments_->Store(Incoming("doc-unknown", e)));
  ASSERT_EQ(Accept(e, "[\"doc-unknown\"]").status, 200);
  RunPipeline();
  EXPECT_EQ(vetdocuments_->GetByUUID(e, "doc-unknown")->LocalStatus, "REJECTED");
}

}  // namespace
}  // namespace vesk::documents::testing
