#include "myBusinessEntity/repository/myBusinessEntity_repository.h"

#include "json/json.h"
#include "log/log.h"
#include "models/errors.h"
#include "storage/enterprise_records.h"
#include "storage/storage.h"
#include "storage/values.h"

namespace vesk::myBusinessEntity {
namespace {

constexpr std::string_view kBucket = "myBusinessEntities";

// Puts the encoded record; a refusal of the store is also traced.
Error Put(store::Tx& tx, const models::MyBusinessEntity& be, std::string_view value) {
  store::Bucket* b = tx.GetBucket(kBucket);
  Error err = storage::StatusError(b ? b->Put(be.GUID, value) : store::Status::BucketNotFound());
  if (err) log::Trace(err);
  return err;
}

Result<models::MyBusinessEntity> Get(store::Tx& tx, const std::string& guid) {
  std::optional<std::string_view> v = storage::Lookup(tx.GetBucket(kBucket), guid);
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
  const std::string name = guid + std::string(suffix);
  if (Error err = storage::StatusError(tx.CreateBucketIfNotExists(name))) {
    return Error::Wrap("could not create " + std::string(what) + " bucket: ", err);
  }
  log::Trace(trace, name);
  return Error();
}

}  // namespace

Result<std::shared_ptr<MyBusinessEntityRepository>> MyBusinessEntityRepository::New(store::DB& db) {
  Error err = storage::Update(db, [](store::Tx& tx) {
    return Error::Wrap("could not create myBusinessEntities bucket: \n\t",
                       storage::StatusError(tx.CreateBucketIfNotExists(kBucket)));
  });
  if (err) return Error::Wrap("func NewboltBusinessEntityRepository - db.Update myBusinessEntities error: \n\t", err);
  log::Trace("myBusinessEntities bucket initialized");
  return std::shared_ptr<MyBusinessEntityRepository>(new MyBusinessEntityRepository(db));
}

Error MyBusinessEntityRepository::Store(const models::MyBusinessEntity& be) {
  std::string value;
  if (Error err = json::Marshal(be, value)) {
    return Error::Wrap("func Store - could not marshal marshal MyBusinessEntity: \n\t", err);
  }
  Error err = storage::Update(db_, [&](store::Tx& tx) {
    return Error::Wrap("func Store - could not insert MyBusinessEntity to bucket: \n\t", Put(tx, be, value));
  });
  return Error::Wrap("func Store - could not store MyBusinessEntity to bucket: \n\t", err);
}

Error MyBusinessEntityRepository::StoreWithTx(const models::MyBusinessEntity& be, store::Tx& tx) {
  std::string value;
  if (Error err = json::Marshal(be, value)) {
    return Error::Wrap("func StoreWithTx - could not marshal marshal MyBusinessEntity: \n\t", err);
  }
  return Error::Wrap("func StoreWithTx - could not insert MyBusinessEntity to bucket: \n\t", Put(tx, be, value));
}

Result<models::MyBusinessEntity> MyBusinessEntityRepository::FetchByGUID(const std::string& guid) {
  return storage::ViewResult<models::MyBusinessEntity>(db_, [&](store::Tx& tx) { return Get(tx, guid); });
}

Result<models::MyBusinessEntity> MyBusinessEntityRepository::FetchByGUIDWithTx(const std::string& guid,
                                                                               store::Tx& tx) {
  return Get(tx, guid);
}

Error MyBusinessEntityRepository::Delete(const models::MyBusinessEntity& be) {
  Error err = storage::Update(db_, [&](store::Tx& tx) {
    store::Bucket* b = tx.GetBucket(kBucket);
    Error e = storage::StatusError(b ? b->Delete(be.GUID) : store::Status::BucketNotFound());
    return Error::Wrap("func Delete - error: \n\t", e);
  });
  return Error::Wrap("func Delete - tx error: \n\t", err);
}

Error MyBusinessEntityRepository::VetDocumentsBucketsInit(const models::MyBusinessEntity& be) {
  Error err = storage::Update(db_, [&](store::Tx& tx) -> Error {
    if (!be.Enterprises) return Error();
    for (const auto& [key, ent] : *be.Enterprises) {
      if (Error e = CreateBucket(tx, ent.GUID, storage::kVetDocumentsSuffix, "vetdocuments",
                                 "Vetdocuments Bucket init: ")) {
        return e;
      }
      if (Error e = CreateBucket(tx, ent.GUID, storage::kStockEntriesSuffix, "stockentries",
                                 "StockEntries Bucket init: ")) {
        return e;
      }
    }
    return Error();
  });
  return Error::Wrap("func Store - could not store MyBusinessEntity to bucket: \n\t", err);
}

}  // namespace vesk::myBusinessEntity
