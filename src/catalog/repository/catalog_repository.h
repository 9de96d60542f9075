// The repository family of the six reference catalogs: each keeps its
// entries as JSON under their GUIDs in a bucket of "catalog.db", and its sync
// time under a key of its own in the bucket "models". The members differ
// only in their traits (catalog/traits.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "catalog/traits.h"
#include "models/veskTime.h"
#include "persistence/transactions.h"
#include "store/store.h"

namespace vesk::catalog {

template <class C>
class Repository {
 public:
  using T = typename C::Record;

  // Creates the catalog bucket and "models" when missing and puts a sync time
  // 20 years back when the catalog has none; existing data is never changed.
  static Result<std::shared_ptr<Repository>> New(store::DB& db);

  Error Delete(const T& record);
  Error DeleteByGUID(const std::string& guid);
  // Never fails: a value that does not decode ends the list early.
  Result<std::vector<T>> FetchAll();
  // The stored values as one JSON array, undecoded; never fails.
  Result<persistence::Blob> FetchAllBlob();
  // ErrNotFound itself when absent.
  Result<T> FetchByGUID(const std::string& guid);
  Result<std::string> FetchByGUIDBlob(const std::string& guid);
  Result<models::VeskTime> GetSyncTime();
  Error SetSyncTime(const models::VeskTime& t);
  Error Store(const T& record);
  // All or nothing: the first failure rolls the whole batch back.
  Error StoreBatch(const std::vector<T>& records);
  // One page of changes in one transaction: the GUIDs `removed` are
  // deleted, then `records` stored; all or nothing, like StoreBatch.
  Error StoreChanges(const std::vector<std::string>& removed, const std::vector<T>& records);

 private:
  static constexpr const Names& names_ = C::names;

  explicit Repository(store::DB& db) : db_(db) {}

  // Puts every record in `tx`; the first failure is returned.
  Error PutAll(store::Tx& tx, const std::vector<T>& records);

  store::DB& db_;
};

}  // namespace vesk::catalog
