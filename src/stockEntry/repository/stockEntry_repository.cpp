/*
 * Stores stock entries per enterprise through the EnterpriseRecords helper, keyed by GUID and
 * owned by EnterpriseGUID. It also keeps the listing bucket that marks which entries a chain of
 * stock-list pages has seen. The WithTx methods work inside the caller's transaction, while the
 * others open their own. A chain calls BeginListingWithTx, then NoteListedWithTx for each entry,
 * then RemoveUnlistedWithTx or DropListingWithTx, all for the same enterprise.
 */
#include "stockEntry/repository/stockEntry_repository.h"

namespace vesk::stockEntry {
namespace {

// Key and Owner tell the helper where each entry goes: its GUID is the key, and its EnterpriseGUID
// picks the bucket.
const std::string& Key(const models::StockEntry& e) { return e.GUID; }
const std::string& Owner(const models::StockEntry& e) { return e.EnterpriseGUID; }

constexpr std::string_view kListingSuffix = "-stocklisting";

// For the enterprise "abc" this gives the bucket "abc-stocklisting".
std::string ListingBucket(std::string_view entguid) { return std::string(entguid) + std::string(kListingSuffix); }

// Turns a store status into a plain Error prefixed by `what`.
Error ListingError(std::string_view what, const store::Status& s) {
  return persistence::Plain(what, persistence::StatusError(s));
}

}  // namespace

StockEntryRepository::StockEntryRepository(store::DB& db)
    : records_(db,
               {persistence::kStockEntriesSuffix, "could not marshal marshal stockEntry: ",
                "func FetchByGUID - could Unmarshal StockEntry: \n\t", "could not delete stockEntry from bucket: ",
                "GetNumberOfStockEntrys "},
               Key, Owner) {}

Error StockEntryRepository::Store(const models::StockEntry& e) {
  std::string value;
  // Marshalled before the transaction opens, so a marshal failure writes nothing.
  if (Error err = records_.Marshal(e, value)) return err;
  Error err = persistence::Update(records_.db(), [&](store::Tx& tx) {
    return records_.Put(tx, e, value, "could not insert stockEntry to bucket: ");
  });
  // Logged only when the update returned no error.
  if (!err) log::Info("stockEntry saved to DB guid: ", e.GUID, " ent guid:", e.EnterpriseGUID);
  return err;
}

Error StockEntryRepository::StoreWithTx(const models::StockEntry& e, store::Tx& tx) {
  std::string value;
  if (Error err = records_.Marshal(e, value)) return err;
  // Only puts the entry in the caller's transaction; whether it is kept depends on how the caller
  // ends that transaction.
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

Result<std::unique_ptr<json::Pieces>> StockEntryRepository::StreamByEnterprise(const std::string& entguid,
                                                                      std::function<void(models::StockEntry&)> fill) {
  return records_.Stream(entguid, std::move(fill));
}

// The bucket comes from the entry's EnterpriseGUID, so that field must be set for the right entry
// to be removed.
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

Error StockEntryRepository::BeginListingWithTx(const std::string& entguid, store::Tx& tx) {
  // Only an own enterprise, whose stock bucket exists, has a listing.
  if (Result<store::Bucket*> b = persistence::EnterpriseBucket(tx, entguid, persistence::kStockEntriesSuffix); !b.ok()) {
    return b.error();
  }
  // Dropped before being created, so keys left by an earlier chain never count as listed in this
  // one.
  if (Error err = DropListingWithTx(entguid, tx)) return err;
  return ListingError("could not create stock listing bucket: ", tx.CreateBucket(ListingBucket(entguid)));
}

Error StockEntryRepository::NoteListedWithTx(const std::string& entguid, const std::string& guid, store::Tx& tx) {
  store::Bucket* listing = tx.GetBucket(ListingBucket(entguid));
  // Without a listing (no chain begun at offset 0, or one already dropped), nothing is noted and
  // no error is returned.
  if (listing == nullptr) return Error();
  // Only the key's presence matters; the value stays empty.
  return ListingError("could not note a listed stock entry: ", listing->Put(guid, ""));
}

Result<size_t> StockEntryRepository::RemoveUnlistedWithTx(const std::string& entguid, store::Tx& tx) {
  store::Bucket* listing = tx.GetBucket(ListingBucket(entguid));
  // Without a listing, the stock is left untouched and 0 is reported.
  if (listing == nullptr) return size_t{0};
  Result<store::Bucket*> stock = persistence::EnterpriseBucket(tx, entguid, persistence::kStockEntriesSuffix);
  if (!stock.ok()) return stock.error();
  // Gathered first: the bucket is not changed under its own cursor.
  std::vector<std::string> unlisted;
  store::Cursor c = (*stock)->NewCursor();
  for (c.First(); c.Valid(); c.Next()) {
    // Nested buckets are skipped. With stock A, B, C and listing A, C, only B is gathered, and 1
    // is returned.
    if (!c.IsBucket() && !listing->Get(c.key())) unlisted.emplace_back(c.key());
  }
  for (const std::string& guid : unlisted) {
    // The first failed removal is returned at once; removals already made stay in the caller's
    // transaction.
    if (Error err = records_.Remove(tx, entguid, guid)) return err;
  }
  // Dropped after the removals, so the enterprise's next chain starts with no listing.
  if (Error err = DropListingWithTx(entguid, tx)) return err;
  return unlisted.size();
}

Error StockEntryRepository::DropListingWithTx(const std::string& entguid, store::Tx& tx) {
  const std::string name = ListingBucket(entguid);
  // A missing listing is not an error, so any end of a chain may call this.
  if (tx.GetBucket(name) == nullptr) return Error();
  return ListingError("could not drop stock listing bucket: ", tx.DeleteBucket(name));
}

}  // namespace vesk::stockEntry
