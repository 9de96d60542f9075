// The kinds of application of the vet documents (see
// application/usecase/kind.h), registered with the pipeline at start.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "application/usecase/kind.h"
#include "base/error.h"
#include "vetDocument/repository/vetDocument_repository.h"

namespace vesk::vetDocument {

// A page of the enterprise's incoming document list: holds the enterprise's
// "GetVetDocumentLock" until its last page is merged.
inline constexpr std::string_view kGetVetDocumentList = "GetVetDocumentList";
// The acceptance of one incoming consignment (Application.ReferencedDocumentID
// names its document).
inline constexpr std::string_view kProcessIncoming = "ProcessIncoming";

// A document's local status when it is stored from an incoming list: the
// only one from which it can be accepted. Its later statuses are the
// application's: "IN_PROCESS" (acceptance queued), "REJECTED" and
// "UNPROCESSABLE".
inline constexpr std::string_view kIncoming = "INCOMING";

// New's refusal of an acceptance whose document has left "INCOMING" (an
// earlier acceptance took it); compared by identity.
const Error& ErrNotIncoming();

std::shared_ptr<const application::Kind> DocumentListKind(std::shared_ptr<VetDocumentRepository> documents);
std::shared_ptr<const application::Kind> IncomingKind(std::shared_ptr<VetDocumentRepository> documents);

// Every kind of this module.
std::vector<std::shared_ptr<const application::Kind>> Kinds(std::shared_ptr<VetDocumentRepository> documents);

}  // namespace vesk::vetDocument
