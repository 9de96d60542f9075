// The own business entity, as JSON under its GUID in the bucket
// "myBusinessEntities" of "vesk.db", and the per-enterprise buckets of its
// enterprises.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"
#include "models/mybusinessentity.h"
#include "store/store.h"

namespace vesk::myBusinessEntity {

class MyBusinessEntityRepository {
 public:
  // Creates the bucket when missing.
  static Result<std::shared_ptr<MyBusinessEntityRepository>> New(store::DB& db);

  Error Store(const models::MyBusinessEntity& be);
  Error StoreWithTx(const models::MyBusinessEntity& be, store::Tx& tx);
  // ErrNotFound itself when not stored.
  Result<models::MyBusinessEntity> FetchByGUID(const std::string& guid);
  Result<models::MyBusinessEntity> FetchByGUIDWithTx(const std::string& guid, store::Tx& tx);
  Error Delete(const models::MyBusinessEntity& be);
  // Creates "<guid>-vetdocuments" and "<guid>-stockentries" for every
  // enterprise that lacks them, all in one transaction; existing buckets and
  // their contents stay.
  Error VetDocumentsBucketsInit(const models::MyBusinessEntity& be);

  // The store file, for callers that span a transaction over several writes.
  store::DB& db() const { return db_; }

 private:
  explicit MyBusinessEntityRepository(store::DB& db) : db_(db) {}
  store::DB& db_;
};

}  // namespace vesk::myBusinessEntity
