// The two inventory requests of the stock journal: the resolution of a
// discrepancy between an entry and the goods counted, and the preparation of
// an outgoing consignment.
#pragma once

#include <string>

#include "models/requests.h"
#include "models/vetdocument.h"

namespace vesk::stockEntry {

// Who asks, for which enterprise, when, under which transaction id.
struct Inventory {
  std::string transaction_id;  // fresh for every request
  std::string login;           // the initiator, and the responsible person
  std::string enterprise;      // the enterprise GUID
  models::VeskTime now;
};

// Entry `e` resolved to the counted `volume`: its batch as the resulting
// entry, named by GUID only (the uuids, names, codes and global ids of its
// product, product item and owner left out), with the volume counted; the
// fixed reason and description of a stocktaking.
models::resolveDiscrepancyRequest DiscrepancyRequest(const models::StockEntry& e, float volume, const Inventory& i);

// An outgoing consignment of the enterprise of the business entity `issuer`:
// the consignor alone is filled in.
models::PrepareOutgoingConsignmentRequest OutgoingConsignmentRequest(const std::string& issuer, const Inventory& i);

}  // namespace vesk::stockEntry
