/*
 * Stores vet documents through `EnterpriseRecords`, which reads each record's key and owning
 * enterprise with `Key` and `Owner`. `Store` and the plain reads and deletes each run their own
 * transaction. The `WithTx` variants work inside a transaction the caller already has open, so
 * several changes can commit together. `DeleteAll` drops the enterprise's bucket and creates it
 * again, emptying it in one update.
 */
#include "vetDocument/repository/vetDocument_repository.h"

#include <cstdio>

#include "log/escape.h"

namespace vesk::vetDocument {
namespace {

// `Store` and `StoreWithTx` both put this prefix in front of a failed put's error.
constexpr std::string_view kInsert = "could not insert application to bucket: ";

// `records_` uses this as each record's key within its bucket.
const std::string& Key(const models::VetDocument& d) { return d.UUID; }
// A document is filed under the consignee's enterprise, meaning the receiver, not the sender.
const std::string& Owner(const models::VetDocument& d) {
  return d.CertifiedConsignment.Consignee.Enterprise.GUID;
}

// Both ids are escaped, so text taken from the document cannot forge extra log lines.
void Saved(const models::VetDocument& d) {
  std::fprintf(stderr, "vetDocument saved to DB uuid:  %s  ent guid: %s\n", log::Escaped(d.UUID).c_str(),
               log::Escaped(Owner(d)).c_str());
}

}  // namespace

// Gives `records_` the bucket suffix, the error prefixes it reports with, and the key and owner
// functions defined above.
VetDocumentRepository::VetDocumentRepository(store::DB& db)
    : records_(db,
               {persistence::kVetDocumentsSuffix, "could not marshal marshal vetDocument: ",
                "func FetchByGUID - could Unmarshal BusinessEntity: \n\t", "could not delete vetDocument from bucket: ",
                "GetNumberOfVetDocuments "},
               Key, Owner) {}

// Marshalling happens before the transaction opens, so an encoding failure returns without
// starting a write. The log line is written only after the update succeeds.
Error VetDocumentRepository::Store(const models::VetDocument& d) {
  std::string value;
  if (Error err = records_.Marshal(d, value)) return err;
  Error err = persistence::Update(records_.db(), [&](store::Tx& tx) { return records_.Put(tx, d, value, kInsert); });
  if (!err) Saved(d);
  return err;
}

// The log line comes as soon as the put succeeds, before the caller commits. If the caller's
// transaction later rolls back, the line names a document that was never kept.
Error VetDocumentRepository::StoreWithTx(const models::VetDocument& d, store::Tx& tx) {
  std::string value;
  if (Error err = records_.Marshal(d, value)) return err;
  Error err = records_.Put(tx, d, value, kInsert);
  if (!err) Saved(d);
  return err;
}

Result<models::VetDocument> VetDocumentRepository::GetByUUID(const std::string& entguid, const std::string& uuid) {
  return records_.Get(entguid, uuid);
}

Result<models::VetDocument> VetDocumentRepository::GetByUUIDWithTx(const std::string& entguid,
                                                                   const std::string& uuid, store::Tx& tx) {
  return records_.Get(tx, entguid, uuid);
}

Result<std::vector<models::VetDocument>> VetDocumentRepository::GetByEnterprise(const std::string& entguid) {
  return records_.List(entguid);
}

Result<std::unique_ptr<json::Pieces>> VetDocumentRepository::StreamByEnterprise(const std::string& entguid,
                                                                      std::function<void(models::VetDocument&)> fill) {
  return records_.Stream(entguid, std::move(fill));
}

// The bucket is chosen by `Owner`, which is the consignee's enterprise.
Error VetDocumentRepository::Delete(const models::VetDocument& d) { return records_.Remove(Owner(d), d.UUID); }

Error VetDocumentRepository::DeleteByUUID(const std::string& entguid, const std::string& uuid) {
  return records_.Remove(entguid, uuid);
}

Error VetDocumentRepository::DeleteByUUIDWithTx(const std::string& entguid, const std::string& uuid,
                                                store::Tx& tx) {
  return records_.Remove(tx, entguid, uuid);
}

Error VetDocumentRepository::DeleteAll(const std::string& entguid) {
  // The same GUID plus the suffix names the bucket that `records_` uses for this enterprise.
  const std::string bucket = entguid + std::string(persistence::kVetDocumentsSuffix);
  // Delete and create run in one update transaction. If the delete fails, the function returns
  // before the create.
  return persistence::Update(records_.db(), [&](store::Tx& tx) -> Error {
    if (Error e = persistence::StatusError(tx.DeleteBucket(bucket))) {
      return persistence::Plain("DeleteAll could not delete vetdocumnets bucket: ", e);
    }
    return persistence::Plain("DeleteAll could not create vetdocumnets bucket: ",
                          persistence::StatusError(tx.CreateBucket(bucket)));
  });
}

// The count is returned as `int32_t` and has no error path.
int32_t VetDocumentRepository::GetNumberOfVetDocuments(const std::string& entguid) {
  return records_.Count(entguid);
}

}  // namespace vesk::vetDocument
