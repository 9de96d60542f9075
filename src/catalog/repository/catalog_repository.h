// The repository family of the six reference catalogs: each keeps its
// entries as JSON under their GUIDs in a bucket of "catalog.db", and its sync
// time under a key of its own in the bucket "models". The members differ
// only in the record type and in the names below.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "models/veskTime.h"
#include "storage/storage.h"
#include "store/store.h"

namespace vesk::catalog {

// The bucket that holds every catalog's sync time.
inline constexpr std::string_view ModelsBucket = "models";

struct Names {
  std::string_view singular;     // "Enterprise": the record's name in texts
  std::string_view plural;       // "Enterprises"
  std::string_view bucket;       // "enterprises"
  std::string_view synctimekey;  // "EnterpriseSyncTime"
};

template <class T>
class Repository {
 public:
  // Creates the catalog bucket and "models" when missing and puts a sync time
  // 20 years back when the catalog has none; existing data is never changed.
  static Result<std::shared_ptr<Repository>> New(store::DB& db, Names names);

  Error Delete(const T& record);
  Error DeleteByGUID(const std::string& guid);
  // Never fails: a value that does not decode ends the list early.
  Result<std::vector<T>> FetchAll();
  // The stored values as one JSON array, undecoded; never fails.
  Result<storage::Blob> FetchAllBlob();
  // ErrNotFound itself when absent.
  Result<T> FetchByGUID(const std::string& guid);
  Result<std::string> FetchByGUIDBlob(const std::string& guid);
  Result<models::VeskTime> GetSyncTime();
  Error SetSyncTime(const models::VeskTime& t);
  Error Store(const T& record);
  // All or nothing: the first failure rolls the whole batch back.
  Error StoreBatch(const std::vector<T>& records);

  const Names& names() const { return names_; }

 private:
  Repository(store::DB& db, Names names) : db_(db), names_(names) {}
  std::string Text(std::string_view before, std::string_view word, std::string_view after) const;

  store::DB& db_;
  Names names_;
};

}  // namespace vesk::catalog
