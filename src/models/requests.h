// Bodies of the operations that change data on the remote service. They are
// only ever written, by the prefixed XML writer; the prefixes are declared
// by the submission envelope that wraps them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/blocks.h"
#include "models/vetdocument.h"

namespace vesk::models {

// ---- acceptance of an incoming consignment ----
namespace incoming {

// Every field here passes an empty XML name and a fourth argument, so each one is tagged, while
// the decoder and the plain views would use the bare field name.
struct AccompanyingForms {
  ReferencedDocument Waybill;  // the first referenced document unless it is a related one
  std::string VetCertificate;  // uuid of the document being accepted
  ReferencedDocument RelatedDocument;  // the first referenced document when its relationship type is "6"
};
constexpr auto describe(meta::Tag<AccompanyingForms>) {
  using T = AccompanyingForms;
  // Only Waybill and RelatedDocument carry omitempty in their annotations. VetCertificate's
  // annotation names vd:vetCertificate followed by bs:uuid.
  return meta::record<T>("AccompanyingForms", meta::field("Waybill", &T::Waybill, "", "vd:waybill,omitempty"),
                         meta::field("VetCertificate", &T::VetCertificate, "", "vd:vetCertificate>bs:uuid"),
                         meta::field("RelatedDocument", &T::RelatedDocument, "", "vd:relatedDocument,omitempty"));
}

// The consignment is the full Batch group, not the short outgoing::Consignment.
struct Delivery {
  std::string DeliveryDate;  // service time form, local clock
  ConsignorConsignee Consignor;
  ConsignorConsignee Consignee;
  models::Batch Consignment;
  // Broker and TransportInfo carry annotations here. In outgoing::Delivery both are passed without
  // any.
  UUIDGUID Broker;
  models::TransportInfo TransportInfo;
  std::string TransportStorageType;
  incoming::AccompanyingForms AccompanyingForms;
};
constexpr auto describe(meta::Tag<Delivery>) {
  using T = Delivery;
  return meta::record<T>(
      "Delivery", meta::field("DeliveryDate", &T::DeliveryDate, "", "vd:deliveryDate"),
      meta::field("Consignor", &T::Consignor, "", "vd:consignor"),
      meta::field("Consignee", &T::Consignee, "", "vd:consignee"),
      meta::field("Consignment", &T::Consignment, "", "vd:consignment"),
      meta::field("Broker", &T::Broker, "", "vd:broker"),
      meta::field("TransportInfo", &T::TransportInfo, "", "vd:transportInfo"),
      meta::field("TransportStorageType", &T::TransportStorageType, "", "vd:transportStorageType"),
      meta::field("AccompanyingForms", &T::AccompanyingForms, "", "vd:accompanyingForms"));
}

// Shared by the document inspection and the veterinary inspection of DeliveryFacts. The same
// record is written under whichever element the containing field names.
struct Inspection {
  std::string Login;
  std::string Result;
};
constexpr auto describe(meta::Tag<Inspection>) {
  using T = Inspection;
  return meta::record<T>("Inspection", meta::field("Login", &T::Login, "", "vd:responsible>vd:login"),
                         meta::field("Result", &T::Result, "", "vd:result"));
}

struct DeliveryFacts {
  // The presence, the results and the decision are free strings; nothing here limits them to the
  // protocol's codes.
  std::string VetCertificatePresence;
  Inspection DocInspection;
  Inspection VetInspection;
  std::string Decision;
};
constexpr auto describe(meta::Tag<DeliveryFacts>) {
  using T = DeliveryFacts;
  return meta::record<T>(
      "DeliveryFacts",
      meta::field("VetCertificatePresence", &T::VetCertificatePresence, "", "vd:vetCertificatePresence"),
      meta::field("DocInspection", &T::DocInspection, "", "vd:docInspection"),
      meta::field("VetInspection", &T::VetInspection, "", "vd:vetInspection"),
      meta::field("Decision", &T::Decision, "", "vd:decision"));
}

}  // namespace incoming

// The top-level body of the acceptance operation. Its description starts with meta::xmlname, which
// gives the element name for the prefixed writer and is not written as a field.
struct ProcessIncomingConsignmentRequest {
  std::string LocalTransactionId;
  // The initiator's login, separate from the logins held inside the two inspections.
  std::string Login;
  incoming::Delivery Delivery;
  incoming::DeliveryFacts DeliveryFacts;
};
constexpr auto describe(meta::Tag<ProcessIncomingConsignmentRequest>) {
  using T = ProcessIncomingConsignmentRequest;
  return meta::record<T>(
      "ProcessIncomingConsignmentRequest", meta::xmlname("vesk:processIncomingConsignmentRequest"),
      meta::field("LocalTransactionId", &T::LocalTransactionId, "", "vesk:localTransactionId"),
      meta::field("Login", &T::Login, "", "vesk:initiator>vd:login"),
      meta::field("Delivery", &T::Delivery, "", "vesk:delivery"),
      meta::field("DeliveryFacts", &T::DeliveryFacts, "", "vesk:deliveryFacts"));
}

// ---- stock discrepancy resolution ----

struct stockEntry {
  // Pairs a stock entry uuid with a full Batch group.
  std::string UUID;
  models::Batch Batch;
};
constexpr auto describe(meta::Tag<stockEntry>) {
  using T = stockEntry;
  return meta::record<T>("stockEntry", meta::field("UUID", &T::UUID, "", "bs:uuid"),
                         meta::field("Batch", &T::Batch, "", "vd:batch"));
}

struct stockDiscrepancy {
  std::string Id;  // "doc1", named by the report
  models::stockEntry StockEntry;
};
constexpr auto describe(meta::Tag<stockDiscrepancy>) {
  using T = stockDiscrepancy;
  return meta::record<T>("stockDiscrepancy", meta::field("Id", &T::Id, "", "id,attr"),
                         meta::field("StockEntry", &T::StockEntry, "", "vd:resultingList>vd:stockEntry"));
}

struct discrepancyReport {
  std::string For;  // "doc1", the discrepancy it explains
  std::string Reason;
  std::string Description;
};
constexpr auto describe(meta::Tag<discrepancyReport>) {
  using T = discrepancyReport;
  return meta::record<T>("discrepancyReport", meta::field("For", &T::For, "", "for,attr"),
                         meta::field("Reason", &T::Reason, "", "vd:reason>vd:name"),
                         meta::field("Description", &T::Description, "", "vd:description"));
}

// The logins and the enterprise guid are plain strings. InventoryDate alone is a VeskTime rather
// than preformatted text.
struct resolveDiscrepancyRequest {
  std::string LocalTransactionId;
  std::string Initiator;
  std::string Enterprise;
  VeskTime InventoryDate;
  std::string Responsible;
  stockDiscrepancy StockDiscrepancy;
  discrepancyReport DiscrepancyReport;
};
constexpr auto describe(meta::Tag<resolveDiscrepancyRequest>) {
  using T = resolveDiscrepancyRequest;
  return meta::record<T>(
      "resolveDiscrepancyRequest", meta::xmlname("vesk:resolveDiscrepancyRequest"),
      meta::field("LocalTransactionId", &T::LocalTransactionId, "", "vesk:localTransactionId"),
      meta::field("Initiator", &T::Initiator, "", "vesk:initiator>vd:login"),
      meta::field("Enterprise", &T::Enterprise, "", "vesk:enterprise>bs:guid"),
      meta::field("InventoryDate", &T::InventoryDate, "", "vesk:inventoryDate"),
      meta::field("Responsible", &T::Responsible, "", "vesk:responsible>vd:login"),
      meta::field("StockDiscrepancy", &T::StockDiscrepancy, "", "vesk:stockDiscrepancy"),
      meta::field("DiscrepancyReport", &T::DiscrepancyReport, "", "vesk:discrepancyReport"));
}

// ---- outgoing consignment preparation ----
namespace outgoing {

// A short consignment that points to its source stock entry by uuid and to its unit by guid,
// instead of carrying a full Batch.
struct Consignment {
  // A float, so volumes are held only to single precision.
  float Volume = 0;
  std::string Unit;
  std::string SourceStockEntry;
};
constexpr auto describe(meta::Tag<Consignment>) {
  using T = Consignment;
  return meta::record<T>("Consignment", meta::field("Volume", &T::Volume, "", "vd:volume"),
                         meta::field("Unit", &T::Unit, "", "vd:unit>bs:guid"),
                         meta::field("SourceStockEntry", &T::SourceStockEntry, "", "vd:sourceStockEntry>bs:uuid"));
}

// Purpose holds a guid. CargoInspected is a bool that defaults to false, while the other two
// fields are free strings.
struct Authentication {
  std::string Purpose;
  bool CargoInspected = false;
  std::string CargoExpertized;
  std::string LocationProsperity;
};
constexpr auto describe(meta::Tag<Authentication>) {
  using T = Authentication;
  return meta::record<T>("Authentication", meta::field("Purpose", &T::Purpose, "", "vd:purpose>bs:guid"),
                         meta::field("CargoInspected", &T::CargoInspected, "", "vd:cargoInspected"),
                         meta::field("CargoExpertized", &T::CargoExpertized, "", "vd:cargoExpertized"),
                         meta::field("LocationProsperity", &T::LocationProsperity, "", "vd:locationProsperity"));
}

// Waybills is built with the two-argument field, so it has neither an XML name nor a prefixed
// annotation, unlike Authentication.
struct AccompanyingForms {
  std::optional<std::vector<ReferencedDocument>> Waybills;
  outgoing::Authentication Authentication;
};
constexpr auto describe(meta::Tag<AccompanyingForms>) {
  using T = AccompanyingForms;
  return meta::record<T>("AccompanyingForms", meta::field("Waybills", &T::Waybills),
                         meta::field("Authentication", &T::Authentication, "", "vd:vetCertificate>vd:authentication"));
}

struct Delivery {
  // A VeskTime here, unlike the preformatted string DeliveryDate in incoming::Delivery.
  VeskTime DeliveryDate;
  ConsignorConsignee Consignor;
  ConsignorConsignee Consignee;
  outgoing::Consignment Consignment;
  UUIDGUID Broker;
  models::TransportInfo TransportInfo;
  outgoing::AccompanyingForms AccompanyingForms;
};
constexpr auto describe(meta::Tag<Delivery>) {
  using T = Delivery;
  return meta::record<T>("Delivery", meta::field("DeliveryDate", &T::DeliveryDate, "", "vd:deliveryDate"),
                         meta::field("Consignor", &T::Consignor, "", "vd:consignor"),
                         meta::field("Consignee", &T::Consignee, "", "vd:consignee"),
                         meta::field("Consignment", &T::Consignment, "", "vd:consignment"),
                         meta::field("Broker", &T::Broker), meta::field("TransportInfo", &T::TransportInfo),
                         meta::field("AccompanyingForms", &T::AccompanyingForms, "", "vd:accompanyingForms"));
}

}  // namespace outgoing

// The top-level body of the outgoing operation, named by its xmlname entry. It has no facts part,
// only the initiator login and the delivery.
struct PrepareOutgoingConsignmentRequest {
  std::string LocalTransactionId;
  std::string Initiator;
  outgoing::Delivery Delivery;
};
constexpr auto describe(meta::Tag<PrepareOutgoingConsignmentRequest>) {
  using T = PrepareOutgoingConsignmentRequest;
  return meta::record<T>("PrepareOutgoingConsignmentRequest", meta::xmlname("vesk:prepareOutgoingConsignmentRequest"),
                         meta::field("LocalTransactionId", &T::LocalTransactionId, "", "vesk:localTransactionId"),
                         meta::field("Initiator", &T::Initiator, "", "vesk:initiator>vd:login"),
                         meta::field("Delivery", &T::Delivery, "", "vesk:delivery"));
}

}  // namespace vesk::models
