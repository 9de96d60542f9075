#include "stockEntry/repository/stockEntry_repository.h"

namespace vesk::stockEntry {
namespace {

const std::string& Key(const models::StockEntry& e) { return e.GUID; }
const std::string& Owner(const models::StockEntry& e) { return e.EnterpriseGUID; }

}  // namespace

StockEntryRepository::StockEntryRepository(store::DB& db)
    : records_(db,
               {persistence::kStockEntriesSuffix, "could not marshal marshal stockEntry: ",
                "func FetchByGUID - could Unmarshal StockEntry: \n\t", "could not delete stockEntry from bucket: ",
                "GetNumberOfStockEntrys "},
               Key, Owner) {}

Error StockEntryRepository::Store(const models::StockEntry& e) {
  std::string value;
  if (Error err = records_.Marshal(e, value)) return err;
  Error err = persistence::Update(records_.db(), [&](store::Tx& tx) {
    return records_.Put(tx, e, value, "could not insert stockEntry to bucket: ");
  });
  if (!err) log::Info("stockEntry saved to DB guid: ", e.GUID, " ent guid:", e.EnterpriseGUID);
  return err;
}

Error StockEntryRepository::StoreWithTx(const models::StockEntry& e, store::Tx& tx) {
  std::string value;
  if (Error err = records_.Marshal(e, value)) return err;
  return records_.Put(tx, e, value, "could not insert application to bucket: ");
}

Result<models::StockEntry> StockEntryRepository::GetByGUID(const std::string& entguid, const std::string& guid) {
  return records_.Get(entguid, guid);
}

Result<models::StockEntry> StockEntryRepository::GetByGUIDWithTx(const std::string& entguid,
                                                                 const std::string& guid, store::Tx& tx) {
  return records_.Get(tx, entguid, guid);
}

Result<std::vector<models::StockEntry>> StockEntryRepository::GetByEnterprise(const std::string& entguid) {
  return records_.List(entguid);
}

Error StockEntryRepository::WriteByEnterprise(const std::string& entguid, size_t room,
                                 const std::function<void(models::StockEntry&)>& fill, std::string& json) {
  return records_.WriteJSONArray(entguid, room, fill, json);
}

Error StockEntryRepository::Delete(const models::StockEntry& e) { return records_.Remove(Owner(e), e.GUID); }

Error StockEntryRepository::DeleteByGUID(const std::string& entguid, const std::string& guid) {
  return records_.Remove(entguid, guid);
}

Error StockEntryRepository::DeleteByGUIDWithTx(const std::string& entguid, const std::string& guid,
                                               store::Tx& tx) {
  return records_.Remove(tx, entguid, guid);
}

int32_t StockEntryRepository::GetNumberOfStockEntries(const std::string& entguid) {
  return records_.Count(entguid);
}

}  // namespace vesk::stockEntry
