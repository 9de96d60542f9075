// The repository of the catalog family: each catalog keeps its entries as
// JSON under their GUIDs in a bucket of "catalog.db", and its sync time under
// a key of its own in the bucket "models". One engine serves the six
// catalogs, reading the names of each from its traits record; the members
// that callers hold (EnterpriseRepository and the others, catalog/members.h)
// add the record type on top, where records are encoded and decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "catalog/codec.h"
#include "catalog/traits.h"
#include "models/veskTime.h"
#include "persistence/transactions.h"
#include "store/store.h"

namespace vesk::catalog {

class CatalogRepository {
 public:
  const Traits& traits() const { return traits_; }

  Error DeleteByGUID(const std::string& guid);
  // Hands the stored values in key order to `visit` until it answers false.
  void ForEachValue(const std::function<bool(std::string_view)>& visit);
  // The stored values as one JSON array, undecoded; never fails.
  Result<persistence::Blob> FetchAllBlob();
  // ErrNotFound itself when absent.
  Result<Single> FetchByGUID(const std::string& guid);
  Result<std::string> FetchByGUIDBlob(const std::string& guid);
  // The records stored; walks the catalog's pages.
  Result<uint64_t> Count();
  Result<models::VeskTime> GetSyncTime();
  Error SetSyncTime(const models::VeskTime& t);
  Error Store(const Entry& entry);
  // All or nothing: the first failure rolls the whole batch back.
  Error StoreBatch(const std::vector<Entry>& entries);
  // One page of changes in one transaction: the GUIDs `removed` are
  // deleted, then `entries` stored; all or nothing, like StoreBatch.
  Error StoreChanges(const std::vector<std::string>& removed, const std::vector<Entry>& entries);

 protected:
  CatalogRepository(store::DB& db, const Traits& traits) : db_(db), traits_(traits) {}

  // Creates the catalog bucket and "models" when missing and puts a sync
  // time 20 years back when the catalog has none; existing data is never
  // changed.
  static Error Init(store::DB& db, const Traits& traits);

 private:
  // Puts every entry in `tx`; the first failure is returned.
  Error PutAll(store::Tx& tx, const std::vector<Entry>& entries);

  store::DB& db_;
  const Traits& traits_;
};

}  // namespace vesk::catalog
