/*
 * Builds the two inventory requests from an Inventory, which supplies each one's transaction id,
 * initiator and time. DiscrepancyRequest also takes a stored entry and the counted volume, and
 * OutgoingConsignmentRequest takes the issuer's business-entity GUID.
 */
#include "stockEntry/usecase/inventory.h"

#include <string_view>

namespace vesk::stockEntry {
namespace {

constexpr std::string_view kDiscrepancyId = "doc1";  // names the discrepancy its report explains
constexpr std::string_view kReason = "несоотвествие остатков продукции";
constexpr std::string_view kDescription = "по результам ревизии";

}  // namespace

models::resolveDiscrepancyRequest DiscrepancyRequest(const models::StockEntry& e, float volume, const Inventory& i) {
  models::resolveDiscrepancyRequest r;
  r.LocalTransactionId = i.transaction_id;
  r.Initiator = i.login;
  r.Enterprise = i.enterprise;
  r.InventoryDate = i.now;
  r.Responsible = i.login;
  // The same id as the report's first field, which ties the discrepancy to the report that
  // explains it.
  r.StockDiscrepancy.Id = std::string(kDiscrepancyId);
  r.StockDiscrepancy.StockEntry.UUID = e.UUID;
  models::Batch& b = r.StockDiscrepancy.StockEntry.Batch;
  // The whole stored batch is copied first; only the fields cleared below are left out.
  b = e.Batch;
  b.Product.UUID.clear();
  b.SubProduct.UUID.clear();
  b.ProductItem.UUID.clear();
  b.ProductItem.Name.clear();
  b.ProductItem.GlobalId.clear();
  b.ProductItem.Code.clear();
  b.Origin.ProductItem.GlobalId.clear();
  b.Owner.UUID.clear();
  // The counted volume replaces the stored one.
  b.Volume = volume;
  r.DiscrepancyReport = {std::string(kDiscrepancyId), std::string(kReason), std::string(kDescription)};
  return r;
}

models::PrepareOutgoingConsignmentRequest OutgoingConsignmentRequest(const std::string& issuer, const Inventory& i) {
  models::PrepareOutgoingConsignmentRequest r;
  r.LocalTransactionId = i.transaction_id;
  r.Initiator = i.login;
  // The delivery date is the request's own `now`.
  r.Delivery.DeliveryDate = i.now;
  r.Delivery.Consignor.BusinessEntity.GUID = issuer;
  r.Delivery.Consignor.Enterprise.GUID = i.enterprise;
  return r;
}

}  // namespace vesk::stockEntry
