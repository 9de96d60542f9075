// The incoming veterinary documents of the own enterprises. Fetching them is
// asynchronous: the use case queues a document-list application, and the
// pipeline stores each returned document of an own enterprise as "INCOMING"
// and queues the further pages. Accepting documents queues one acceptance
// application each. Everything else answers from the store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/usecase/application_usecase.h"
#include "base/error.h"
#include "json/pieces.h"
#include "models/vetdocument.h"
#include "vetDocument/repository/vetDocument_repository.h"

namespace vesk::vetDocument {

class Usecase {
 public:
  virtual ~Usecase() = default;
  // Queues the enterprise's incoming document list from VDStartDate on, in
  // pages of VDCount; refused while the enterprise's list lock is held.
  virtual Error FetchAllIncomingFromVesk(const std::string& login, const std::string& entguid) = 0;
  // The enterprise's documents as one JSON array, in UUID order, each with
  // DateOfProduction and ExpiryDate filled with the display texts of its
  // batch's dates (not stored); written while it is sent.
  virtual Result<std::unique_ptr<json::Pieces>> GetByEnterpriseGuid(const std::string& entguid) = 0;
  // One document as stored; ErrNotFound itself when the enterprise has none such.
  virtual Result<models::VetDocument> GetByUUID(const std::string& entguid, const std::string& uuid) = 0;
  // Empties the enterprise's documents; its stock entries stay.
  virtual Error DeleteAll(const std::string& entguid) = 0;
  virtual Error Store(const models::VetDocument& d) = 0;
  // Queues the acceptance of each listed document that is "INCOMING", in the
  // order given. A document that cannot be read is logged and skipped, one
  // in any other status (or taken by an overlapping acceptance) skipped; a
  // failure to queue ends the call with its error.
  virtual Error ProcessIncoming(const std::string& login, const std::string& entguid,
                                const std::vector<std::string>& uuids) = 0;
};

class vetDocumentUsecase : public Usecase {
 public:
  vetDocumentUsecase(std::shared_ptr<VetDocumentRepository> vetDocumentRepo,
                     std::shared_ptr<application::Usecase> applicationUcase)
      : vetDocumentRepo_(std::move(vetDocumentRepo)), applicationUcase_(std::move(applicationUcase)) {}

  Error FetchAllIncomingFromVesk(const std::string& login, const std::string& entguid) override;
  Result<std::unique_ptr<json::Pieces>> GetByEnterpriseGuid(const std::string& entguid) override;
  Result<models::VetDocument> GetByUUID(const std::string& entguid, const std::string& uuid) override;
  Error DeleteAll(const std::string& entguid) override;
  Error Store(const models::VetDocument& d) override;
  Error ProcessIncoming(const std::string& login, const std::string& entguid,
                        const std::vector<std::string>& uuids) override;

 private:
  std::shared_ptr<VetDocumentRepository> vetDocumentRepo_;
  std::shared_ptr<application::Usecase> applicationUcase_;
};

// The document-list request body of the enterprise's first page.
std::string VetDocumentListRequest(std::string_view login, std::string_view entguid, int count,
                                   std::string_view start_date);

}  // namespace vesk::vetDocument
