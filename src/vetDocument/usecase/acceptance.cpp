/*
 * Builds the service request that accepts one incoming consignment. The parties, the broker and
 * the storage type are copied from the document's certified consignment. The batch goes without
 * its global ids, and the transport is chosen from the route. The first referenced document is
 * placed in the accompanying forms. The delivery facts come from `Acceptance` plus fixed values.
 */
#include "vetDocument/usecase/acceptance.h"

#include <string_view>

namespace vesk::vetDocument {
namespace {

constexpr std::string_view kRelatedDocument = "6";  // the relationship type of a related document
constexpr std::string_view kElectronic = "ELECTRONIC";
constexpr std::string_view kCorresponds = "CORRESPONDS";
constexpr std::string_view kAcceptAll = "ACCEPT_ALL";

// The batch as the acceptance sends it: global ids are the remote service's
// to give, not the receiver's to repeat.
models::Batch WithoutGlobalIds(models::Batch b) {
  // The batch arrives by value, so the stored document keeps its own ids. The package list is
  // optional and is changed only when present.
  b.ProductItem.GlobalId.clear();
  b.Origin.ProductItem.GlobalId.clear();
  if (b.PackageList.Package) {
    for (models::Package& p : *b.PackageList.Package) p.PackingType.GlobalID.clear();
  }
  return b;
}

}  // namespace

models::ProcessIncomingConsignmentRequest AcceptanceRequest(const models::VetDocument& d,
                                                            const std::string& certificate, const Acceptance& a) {
  const models::CertifiedConsignment& c = d.CertifiedConsignment;
  models::ProcessIncomingConsignmentRequest r;
  r.LocalTransactionId = a.transaction_id;
  r.Login = a.login;

  models::incoming::Delivery& delivery = r.Delivery;
  delivery.DeliveryDate = a.delivery_date;
  delivery.Consignor = c.Consignor;
  delivery.Consignee = c.Consignee;
  delivery.Consignment = WithoutGlobalIds(c.Batch);
  delivery.Broker = c.Broker;
  // With a non-empty route, the transport is the last point's next transport. For a three-point
  // route that is point three's `NextTransport`. With no route, or an empty one, the consignment's
  // own `TransportInfo` is used.
  const bool routed = c.ShipmentRoute && !c.ShipmentRoute->empty();
  delivery.TransportInfo = routed ? c.ShipmentRoute->back().NextTransport : c.TransportInfo;
  delivery.TransportStorageType = c.TransportStorageType;

  models::incoming::AccompanyingForms& forms = delivery.AccompanyingForms;
  // With no referenced documents, both forms stay at their defaults. Any document after the first
  // is not sent.
  if (d.ReferencedDocuments && !d.ReferencedDocuments->empty()) {
    const models::ReferencedDocument& first = d.ReferencedDocuments->front();
    if (first.RelationshipType == kRelatedDocument) {
      forms.RelatedDocument = first;
    } else {
      forms.Waybill = first;
      // The waybill copy has its relationship type cleared. The related-document form keeps its
      // relationship type.
      forms.Waybill.RelationshipType.clear();
    }
  }
  forms.VetCertificate = certificate;

  models::incoming::DeliveryFacts& facts = r.DeliveryFacts;
  // Only the inspector and the veterinary inspection result come from the caller. The certificate
  // presence, document inspection result and decision are always these constants.
  facts.VetCertificatePresence = std::string(kElectronic);
  facts.DocInspection = {a.inspector, std::string(kCorresponds)};
  facts.VetInspection = {a.inspector, a.vet_inspection_result};
  facts.Decision = std::string(kAcceptAll);
  return r;
}

}  // namespace vesk::vetDocument
