// The acceptance of one incoming consignment, as the remote service is told
// it: the consignment of a document has arrived at its consignee, the
// electronic certificate is present, documents and goods were inspected, and
// everything is accepted.
#pragma once

#include <string>

#include "models/requests.h"
#include "models/vetdocument.h"

namespace vesk::vetDocument {

// What an acceptance takes besides the document.
struct Acceptance {
  std::string transaction_id;         // fresh for every request
  std::string login;                  // the initiator
  std::string delivery_date;          // the local time of the acceptance, service form
  std::string inspector;              // who inspected documents and goods
  std::string vet_inspection_result;  // the veterinary inspection's outcome
};

// The request for document `d`, whose certificate is `certificate` (its UUID
// as the caller named it). The consignment goes without its global ids; the
// transport is that of the last route point when the document has a route;
// of the referenced documents only the first is sent, as the related
// document when it is one, else as the waybill without relationship type.
models::ProcessIncomingConsignmentRequest AcceptanceRequest(const models::VetDocument& d,
                                                            const std::string& certificate, const Acceptance& a);

}  // namespace vesk::vetDocument
