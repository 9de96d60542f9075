#include "catalog/repository/catalog_repository_impl.h"

namespace vesk::catalog::detail {

std::string Text(std::string_view before, std::string_view word, std::string_view after) {
  std::string s(before);
  s += word;
  s += after;
  return s;
}

Error InitBuckets(store::Tx& tx, const Names& n) {
  if (store::Status s = tx.CreateBucketIfNotExists(n.bucket); !s.ok()) {
    return Error::Wrap("could not create " + std::string(n.bucket) + " bucket: \n\t", persistence::StatusError(s));
  }
  store::Bucket* models_bucket = nullptr;
  if (store::Status s = tx.CreateBucketIfNotExists(ModelsBucket, &models_bucket); !s.ok()) {
    return Error::Wrap("could not create models bucket: \n\t", persistence::StatusError(s));
  }
  if (models_bucket->Get(n.synctimekey)) return Error();
  std::string value;
  Error err = json::Marshal(models::VeskTime::Now().AddDate(-20, 0, 0), value);
  if (!err) err = persistence::StatusError(models_bucket->Put(n.synctimekey, value));
  return Error::Wrap("could not init synctime Key: \n\t", err);
}

}  // namespace vesk::catalog::detail
