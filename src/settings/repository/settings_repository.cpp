/*
 * Keeps one JSON record of the run-level settings in a key-value store. New makes sure the bucket
 * exists before a repository is handed out. Store marshals the settings and puts them in a write
 * transaction, and Fetch reads and unmarshals them in a read transaction. Both use the same bucket
 * and key, so each Store replaces the value before it.
 */
#include "settings/repository/settings_repository.h"

#include "json/json.h"
#include "log/log.h"
#include "models/errors.h"
#include "persistence/transactions.h"
#include "persistence/values.h"

namespace vesk::settings {
namespace {

constexpr std::string_view kBucket = "settings";
constexpr std::string_view kKey = "s";

}  // namespace

Result<std::shared_ptr<SettingsRepository>> SettingsRepository::New(store::DB& db) {
  if (Error err = persistence::EnsureBucket(db, kBucket, "Settings bucket initialized")) {
    return Error::Wrap("func NewboltSettingsRepository - db.Update Settings error: \n\t",
                       Error::Wrap("could not create settings bucket: \n\t", err));
  }
  // The constructor is private, so New is the only way to get a repository, and the bucket exists
  // by then. The repository holds a reference to `db`, which must outlive it.
  return std::shared_ptr<SettingsRepository>(new SettingsRepository(db));
}

Error SettingsRepository::Store(const models::RunLevelSettings& s) {
  std::string value;
  Error marshal = json::Marshal(s, value);
  // The value is traced before the marshal result is checked, so a failed marshal still logs
  // whatever was written.
  log::Trace("data:", value);
  if (marshal) return Error::Wrap("func Store - could not marshal Settings: \n\t", marshal);
  Error err = persistence::Update(db_, [&](store::Tx& tx) {
    return Error::Wrap("func Store - could not insert Settings to bucket: \n\t",
                       persistence::Put(tx, kBucket, kKey, value));
  });
  return Error::Wrap("func Store - could not store Settings to bucket: \n\t", err);
}

Result<models::RunLevelSettings> SettingsRepository::Fetch() {
  models::RunLevelSettings s;
  Error err = persistence::View(db_, [&](store::Tx& tx) -> Error {
    std::optional<std::string_view> v = persistence::Lookup(tx.GetBucket(kBucket), kKey);
    // A missing key gives the bare ErrNotFound, unwrapped, so callers can tell "nothing stored"
    // from a decoding error.
    if (!v) return models::ErrNotFound();
    return Error::Wrap("func FetchByGUID - could Unmarshal Settings: \n\t", json::Unmarshal(*v, s));
  });
  if (err) return err;
  return s;
}

}  // namespace vesk::settings
