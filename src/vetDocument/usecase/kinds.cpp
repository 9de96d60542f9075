/*
 * Returns the document list kind and then the acceptance kind, both using one repository.
 */
#include "vetDocument/usecase/kinds.h"

namespace vesk::vetDocument {

std::vector<std::shared_ptr<const application::Kind>> Kinds(std::shared_ptr<VetDocumentRepository> documents) {
  return {DocumentListKind(documents), IncomingKind(std::move(documents))};
}

}  // namespace vesk::vetDocument
