#include "catalog/repository/catalog_repository_impl.h"

namespace vesk::catalog::detail {

Error PutValue(store::Tx& tx, std::string_view bucket, std::string_view key, std::string_view value) {
  store::Bucket* b = tx.GetBucket(bucket);
  if (b == nullptr) return storage::StatusError(store::Status::BucketNotFound());
  return storage::StatusError(b->Put(key, value));
}

Error InitBuckets(store::Tx& tx, const Names& n) {
  if (store::Status s = tx.CreateBucketIfNotExists(n.bucket); !s.ok()) {
    return Error::Wrap("could not create " + std::string(n.bucket) + " bucket: \n\t", storage::StatusError(s));
  }
  store::Bucket* models_bucket = nullptr;
  if (store::Status s = tx.CreateBucketIfNotExists(ModelsBucket, &models_bucket); !s.ok()) {
    return Error::Wrap("could not create models bucket: \n\t", storage::StatusError(s));
  }
  if (models_bucket->Get(n.synctimekey)) return Error();
  std::string value;
  Error err = json::Marshal(models::VeskTime::Now().AddDate(-20, 0, 0), value);
  if (!err) err = storage::StatusError(models_bucket->Put(n.synctimekey, value));
  return Error::Wrap("could not init synctime Key: \n\t", err);
}

}  // namespace vesk::catalog::detail
