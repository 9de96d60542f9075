// Incoming veterinary documents of each own enterprise, as JSON under their
// UUID in the bucket "<enterprise guid>-vetdocuments" of "vesk.db". A
// document belongs to the enterprise of its consignee.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "json/pieces.h"
#include "models/vetdocument.h"
#include "persistence/enterprise_records.h"

namespace vesk::vetDocument {

class VetDocumentRepository {
 public:
  explicit VetDocumentRepository(store::DB& db);

  Error Store(const models::VetDocument& d);
  Error StoreWithTx(const models::VetDocument& d, store::Tx& tx);
  // ErrNotFound itself when the enterprise holds no such document.
  Result<models::VetDocument> GetByUUID(const std::string& entguid, const std::string& uuid);
  Result<models::VetDocument> GetByUUIDWithTx(const std::string& entguid, const std::string& uuid, store::Tx& tx);
  // Ascending UUID order; never fails (an undecodable value ends the list).
  Result<std::vector<models::VetDocument>> GetByEnterprise(const std::string& entguid);
  // GetByEnterprise as one JSON array written while it is sent, from one
  // read transaction held until the stream is gone, each record changed by
  // `fill` as it is decoded.
  Result<std::unique_ptr<json::Pieces>> StreamByEnterprise(const std::string& entguid,
                                                           std::function<void(models::VetDocument&)> fill);
  Error Delete(const models::VetDocument& d);
  // Empties the enterprise's document bucket; its stock entries stay.
  Error DeleteAll(const std::string& entguid);
  Error DeleteByUUID(const std::string& entguid, const std::string& uuid);
  Error DeleteByUUIDWithTx(const std::string& entguid, const std::string& uuid, store::Tx& tx);
  int32_t GetNumberOfVetDocuments(const std::string& entguid);

 private:
  persistence::EnterpriseRecords<models::VetDocument> records_;
};

}  // namespace vesk::vetDocument
