/*
 * Keeps applications as JSON in one bucket, keyed by Id. Reads go through View or a held read
 * transaction, and writes through Update or the caller's transaction. Errors from the persistence
 * layer are flattened into prefixed text by Plain. CountByTypeAndStatus caches its tally against
 * the id of the transaction it was read in, under tally_mu_, so repeated counts between commits
 * skip the walk.
 */
#include "application/repository/application_repository.h"

#include "json/decode.h"
#include "json/json.h"
#include "log/log.h"
#include "persistence/record_stream.h"
#include "persistence/transactions.h"
#include "persistence/values.h"

namespace vesk::application {
namespace {

constexpr std::string_view kBucket = "applications";

// "%v": the cause's text after the prefix; the cause itself is not kept.
Error Plain(std::string_view prefix, const Error& cause) {
  // An empty cause gives an empty Error, so Plain can wrap a call's result whether it failed or
  // not.
  return cause ? Error::New(std::string(prefix) + cause.Text()) : Error();
}

Error Put(store::Tx& tx, const std::string& id, std::string_view value) {
  // Writes the value under the id, replacing any record with that id.
  return Plain("could not insert application to bucket: ", persistence::Put(tx, kBucket, id, value));
}

template <class Keep>
std::vector<models::Application> Walk(store::DB& db, Keep keep) {
  std::vector<models::Application> out;
  (void)persistence::View(db, [&](store::Tx& tx) {
    out = persistence::DecodeAll<models::Application>(tx.GetBucket(kBucket), keep);
    return Error();
  });
  return out;
}

Result<models::Application> Get(store::Tx& tx, const std::string& id) {
  // A missing bucket or key both answer "no application with id".
  std::optional<std::string_view> v = persistence::Lookup(tx.GetBucket(kBucket), id);
  if (!v) return Error::New("application repository: no application with id: " + id);
  models::Application a;
  if (Error err = json::Unmarshal(*v, a)) return err;
  return a;
}

}  // namespace

Result<std::shared_ptr<ApplicationRepository>> ApplicationRepository::New(store::DB& db) {
  if (Error err = persistence::EnsureBucket(db, kBucket, "application bucket initialized")) {
    // A failure to create the bucket stops the repository from being built.
    return Plain("could not create outgoing applications bucket: ", err);
  }
  return std::shared_ptr<ApplicationRepository>(new ApplicationRepository(db));
}

Error ApplicationRepository::Store(const models::Application& a) {
  std::string value;
  if (Error err = json::Marshal(a, value)) return Plain("could not marshal marshal application: ", err);
  // The JSON is encoded before the write transaction opens, so an encoding failure never touches
  // the store.
  return persistence::Update(db_, [&](store::Tx& tx) { return Put(tx, a.Id, value); });
}

Error ApplicationRepository::StoreWithTx(const models::Application& a, store::Tx& tx) {
  std::string value;
  if (Error err = json::Marshal(a, value)) return Plain("could not marshal application: ", err);
  return Put(tx, a.Id, value);
}

Result<std::vector<models::Application>> ApplicationRepository::Fetch() {
  // Keeps every record.
  return Walk(db_, [](const models::Application&) { return true; });
}

Result<std::unique_ptr<json::Pieces>> ApplicationRepository::Stream(std::function<void(models::Application&)> fill) {
  // The read transaction moves into the stream and stays open until the stream is destroyed.
  Result<std::unique_ptr<store::Tx>> tx = persistence::BeginRead(db_);
  if (!tx.ok()) return tx.error();
  store::Bucket* bucket = (*tx)->GetBucket(kBucket);
  // The bucket pointer is taken from the transaction that now lives in the stream, so it stays
  // valid as long as the stream does.
  return std::unique_ptr<json::Pieces>(std::make_unique<persistence::RecordStream<models::Application>>(
      std::move(tx).value(), bucket, std::move(fill)));
}

Result<std::vector<models::Application>> ApplicationRepository::GetByStatus(const std::string& status) {
  // The comparison is exact: case and spacing must match.
  return Walk(db_, [&](const models::Application& a) { return a.Status == status; });
}

Result<models::Application> ApplicationRepository::GetByID(const std::string& id) {
  return persistence::ViewResult<models::Application>(db_, [&](store::Tx& tx) { return Get(tx, id); });
}

Result<models::Application> ApplicationRepository::GetByIDWithTx(const std::string& id, store::Tx& tx) {
  return Get(tx, id);
}

Error ApplicationRepository::DeleteAll() {
  // Only the error is passed on; the list of removed records is dropped.
  return persistence::Update(db_, [this](store::Tx& tx) { return DeleteAllWithTx(tx).error(); });
}

Result<std::vector<ApplicationRepository::Removed>> ApplicationRepository::DeleteAllWithTx(store::Tx& tx) {
  // Every record that decodes, also past one that does not.
  std::vector<Removed> removed;
  if (store::Bucket* b = tx.GetBucket(kBucket)) {
    store::Cursor c = b->NewCursor();
    // The records are read before the bucket goes, because afterwards they cannot be read.
    for (c.First(); c.Valid(); c.Next()) {
      Removed r;
      // Nested buckets and records that do not decode are skipped, not treated as errors.
      if (!c.IsBucket() && json::Unmarshal(c.value(), r).ok()) removed.push_back(std::move(r));
    }
  }
  // Deleting and recreating the bucket empties it in one step; a failure on either side fails the
  // caller's transaction.
  if (Error e = persistence::StatusError(tx.DeleteBucket(kBucket))) {
    return Plain("DeleteAll could not delete appplications bucket: ", e);
  }
  if (Error e = persistence::StatusError(tx.CreateBucket(kBucket))) {
    return Plain("DeleteAll could not create outgoing applications bucket: ", e);
  }
  return removed;
}

Error ApplicationRepository::DeleteWithTx(const std::string& id, store::Tx& tx) {
  return Plain("DeleteWithTx could not delete appplications: ", persistence::Delete(tx, kBucket, id));
}

Result<ApplicationRepository::Tally> ApplicationRepository::CountByTypeAndStatus() {
  // The lock serialises the counts and keeps tally_tx_ and tally_ consistent with each other.
  std::lock_guard lock(tally_mu_);
  Tally tally;
  Error err = persistence::View(db_, [&](store::Tx& tx) {
    // A reader sees the last committed transaction's number.
    if (tally_tx_ == tx.id()) {
      tally = tally_;
      return Error();
    }
    // The id is stored before the walk; a reset on a failed View makes the next call count again.
    tally_tx_ = tx.id();
    if (store::Bucket* b = tx.GetBucket(kBucket)) {
      store::Cursor c = b->NewCursor();
      for (c.First(); c.Valid(); c.Next()) {
        Place p;
        // The pair {Type, Status} is the key, e.g. two records of one type, one "new" and one
        // "sent", give two entries of 1 each.
        if (!c.IsBucket() && json::Unmarshal(c.value(), p).ok()) ++tally[{std::move(p.Type), std::move(p.Status)}];
      }
    }
    tally_ = tally;
    return Error();
  });
  if (err) {
    tally_tx_.reset();
    return err;
  }
  return tally;
}

}  // namespace vesk::application
