// Stock entries of each own enterprise, as JSON under their GUID in the
// bucket "<enterprise guid>-stockentries" of "vesk.db". An entry belongs to
// the enterprise named by its EnterpriseGUID.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "json/pieces.h"
#include "models/vetdocument.h"
#include "persistence/enterprise_records.h"

namespace vesk::stockEntry {

class StockEntryRepository {
 public:
  explicit StockEntryRepository(store::DB& db);

  Error Store(const models::StockEntry& e);
  Error StoreWithTx(const models::StockEntry& e, store::Tx& tx);
  // ErrNotFound itself when the enterprise holds no such entry.
  Result<models::StockEntry> GetByGUID(const std::string& entguid, const std::string& guid);
  Result<models::StockEntry> GetByGUIDWithTx(const std::string& entguid, const std::string& guid, store::Tx& tx);
  // Ascending GUID order; never fails (an undecodable value ends the list).
  Result<std::vector<models::StockEntry>> GetByEnterprise(const std::string& entguid);
  // GetByEnterprise as one JSON array written while it is sent, from one
  // read transaction held until the stream is gone, each record changed by
  // `fill` as it is decoded.
  Result<std::unique_ptr<json::Pieces>> StreamByEnterprise(const std::string& entguid,
                                                           std::function<void(models::StockEntry&)> fill);
  Error Delete(const models::StockEntry& e);
  Error DeleteByGUID(const std::string& entguid, const std::string& guid);
  Error DeleteByGUIDWithTx(const std::string& entguid, const std::string& guid, store::Tx& tx);
  int32_t GetNumberOfStockEntries(const std::string& entguid);

  // What a chain of stock-list pages has listed so far, for removing at its
  // end the entries the remote service no longer lists. It lives in the
  // bucket "<enterprise guid>-stocklisting" of "vesk.db", the listed GUIDs
  // as keys with empty values, and exists only while a chain of the
  // enterprise runs: begun by the chain's first page (offset 0), dropped
  // when the chain ends, completed or cut short. A page after the first
  // finds it only when every page before it was merged, so an entry is
  // removed only after a whole chain listed the enterprise's stock without
  // it. All in the caller's write transaction.
  //
  // Starts the listing anew (what an earlier chain left is forgotten).
  Error BeginListingWithTx(const std::string& entguid, store::Tx& tx);
  // Notes `guid` as listed when a listing runs for the enterprise.
  Error NoteListedWithTx(const std::string& entguid, const std::string& guid, store::Tx& tx);
  // The chain is complete: removes the entries it did not list and drops
  // the listing; answers how many were removed. Without a listing (a chain
  // that did not start at offset 0) nothing is removed.
  Result<size_t> RemoveUnlistedWithTx(const std::string& entguid, store::Tx& tx);
  // The chain ends without completing: the listing is dropped, nothing removed.
  Error DropListingWithTx(const std::string& entguid, store::Tx& tx);

 private:
  persistence::EnterpriseRecords<models::StockEntry> records_;
};

}  // namespace vesk::stockEntry
