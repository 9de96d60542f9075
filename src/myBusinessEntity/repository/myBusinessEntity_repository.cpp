/*
 * Keeps each MyBusinessEntity as JSON under its GUID in the myBusinessEntities bucket, which New
 * ensures exists before a repository is made. Store, FetchByGUID and Delete open their own
 * transactions, while the WithTx variants run inside one the caller holds. VetDocumentsBucketsInit
 * creates, for each enterprise of an entity, two buckets named after that enterprise's GUID.
 */
#include "myBusinessEntity/repository/myBusinessEntity_repository.h"

#include "json/json.h"
#include "log/log.h"
#include "models/errors.h"
#include "persistence/enterprise_records.h"
#include "persistence/transactions.h"
#include "persistence/values.h"

namespace vesk::myBusinessEntity {
namespace {

constexpr std::string_view kBucket = "myBusinessEntities";

// Puts the encoded record; a refusal of the store is also traced.
Error Put(store::Tx& tx, const models::MyBusinessEntity& be, std::string_view value) {
  Error err = persistence::Put(tx, kBucket, be.GUID, value);
  if (err) log::Trace(err);
  return err;
}

Result<models::MyBusinessEntity> Get(store::Tx& tx, const std::string& guid) {
  std::optional<std::string_view> v = persistence::Lookup(tx.GetBucket(kBucket), guid);
  // A missing key gives ErrNotFound, while a stored value that fails to decode is logged and
  // wrapped, so callers can tell nothing stored from an unreadable record.
  if (!v) return models::ErrNotFound();
  models::MyBusinessEntity be;
  if (Error err = json::Unmarshal(*v, be)) {
    log::Error(err);
    return Error::Wrap("func FetchByGUID - could Unmarshal BusinessEntity: \n\t", err);
  }
  return be;
}

Error CreateBucket(store::Tx& tx, const std::string& guid, std::string_view suffix, std::string_view what,
                   std::string_view trace) {
  // The bucket name is the enterprise GUID followed by the suffix, for example ent.GUID then
  // kVetDocumentsSuffix; an existing bucket is kept as it is.
  const std::string name = guid + std::string(suffix);
  if (Error err = persistence::StatusError(tx.CreateBucketIfNotExists(name))) {
    return Error::Wrap("could not create " + std::string(what) + " bucket: ", err);
  }
  log::Trace(trace, name);
  return Error();
}

}  // namespace

Result<std::shared_ptr<MyBusinessEntityRepository>> MyBusinessEntityRepository::New(store::DB& db) {
  // The repository is built only after its bucket has been ensured, and the reads and writes below
  // rely on that.
  if (Error err = persistence::EnsureBucket(db, kBucket, "myBusinessEntities bucket initialized")) {
    return Error::Wrap("func NewboltBusinessEntityRepository - db.Update myBusinessEntities error: \n\t",
                       Error::Wrap("could not create myBusinessEntities bucket: \n\t", err));
  }
  return std::shared_ptr<MyBusinessEntityRepository>(new MyBusinessEntityRepository(db));
}

Error MyBusinessEntityRepository::Store(const models::MyBusinessEntity& be) {
  std::string value;
  // Encoding happens before the update opens, so a value that cannot be marshalled never starts a
  // write transaction.
  if (Error err = json::Marshal(be, value)) {
    return Error::Wrap("func Store - could not marshal marshal MyBusinessEntity: \n\t", err);
  }
  Error err = persistence::Update(db_, [&](store::Tx& tx) {
    return Error::Wrap("func Store - could not insert MyBusinessEntity to bucket: \n\t", Put(tx, be, value));
  });
  return Error::Wrap("func Store - could not store MyBusinessEntity to bucket: \n\t", err);
}

// Writes through the caller's transaction; committing or rolling back is left to that caller.
Error MyBusinessEntityRepository::StoreWithTx(const models::MyBusinessEntity& be, store::Tx& tx) {
  std::string value;
  if (Error err = json::Marshal(be, value)) {
    return Error::Wrap("func StoreWithTx - could not marshal marshal MyBusinessEntity: \n\t", err);
  }
  return Error::Wrap("func StoreWithTx - could not insert MyBusinessEntity to bucket: \n\t", Put(tx, be, value));
}

Result<models::MyBusinessEntity> MyBusinessEntityRepository::FetchByGUID(const std::string& guid) {
  return persistence::ViewResult<models::MyBusinessEntity>(db_, [&](store::Tx& tx) { return Get(tx, guid); });
}

Result<models::MyBusinessEntity> MyBusinessEntityRepository::FetchByGUIDWithTx(const std::string& guid,
                                                                               store::Tx& tx) {
  return Get(tx, guid);
}

Error MyBusinessEntityRepository::Delete(const models::MyBusinessEntity& be) {
  Error err = persistence::Update(db_, [&](store::Tx& tx) {
    // Only be.GUID is used as the key; no other field of be plays a part.
    return Error::Wrap("func Delete - error: \n\t", persistence::Delete(tx, kBucket, be.GUID));
  });
  return Error::Wrap("func Delete - tx error: \n\t", err);
}

Error MyBusinessEntityRepository::VetDocumentsBucketsInit(const models::MyBusinessEntity& be) {
  Error err = persistence::Update(db_, [&](store::Tx& tx) -> Error {
    // An entity without an enterprise map creates nothing and succeeds.
    if (!be.Enterprises) return Error();
    // Both buckets of every enterprise are created in this one update, and the first failure
    // leaves the loop and is returned by the update; the map keys are unused.
    for (const auto& [key, ent] : *be.Enterprises) {
      if (Error e = CreateBucket(tx, ent.GUID, persistence::kVetDocumentsSuffix, "vetdocuments",
                                 "Vetdocuments Bucket init: ")) {
        return e;
      }
      if (Error e = CreateBucket(tx, ent.GUID, persistence::kStockEntriesSuffix, "stockentries",
                                 "StockEntries Bucket init: ")) {
        return e;
      }
    }
    return Error();
  });
  return Error::Wrap("func Store - could not store MyBusinessEntity to bucket: \n\t", err);
}

}  // namespace vesk::myBusinessEntity
