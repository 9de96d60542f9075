// Stock entries of each own enterprise, as JSON under their GUID in the
// bucket "<enterprise guid>-stockentries" of "vesk.db". An entry belongs to
// the enterprise named by its EnterpriseGUID.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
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
  // GetByEnterprise as one JSON array appended to `json`, each record
  // changed by `fill` as it is written; room is made for the stored bytes
  // and `room` more per record.
  Error WriteByEnterprise(const std::string& entguid, size_t room,
                          const std::function<void(models::StockEntry&)>& fill, std::string& json);
  Error Delete(const models::StockEntry& e);
  Error DeleteByGUID(const std::string& entguid, const std::string& guid);
  Error DeleteByGUIDWithTx(const std::string& entguid, const std::string& guid, store::Tx& tx);
  int32_t GetNumberOfStockEntries(const std::string& entguid);

 private:
  persistence::EnterpriseRecords<models::StockEntry> records_;
};

}  // namespace vesk::stockEntry
