#include "application/repository/application_repository.h"

#include "json/json.h"
#include "log/log.h"
#include "storage/storage.h"
#include "storage/values.h"

namespace vesk::application {
namespace {

constexpr std::string_view kBucket = "applications";

// "%v": the cause's text after the prefix; the cause itself is not kept.
Error Plain(std::string_view prefix, const Error& cause) {
  return cause ? Error::New(std::string(prefix) + cause.Text()) : Error();
}

Error Put(store::Tx& tx, const std::string& id, std::string_view value) {
  store::Bucket* b = tx.GetBucket(kBucket);
  store::Status s = b ? b->Put(id, value) : store::Status::BucketNotFound();
  return Plain("could not insert application to bucket: ", storage::StatusError(s));
}

template <class Keep>
std::vector<models::Application> Walk(store::DB& db, Keep keep) {
  std::vector<models::Application> out;
  (void)storage::View(db, [&](store::Tx& tx) {
    out = storage::DecodeAll<models::Application>(tx.GetBucket(kBucket), keep);
    return Error();
  });
  return out;
}

Result<models::Application> Get(store::Tx& tx, const std::string& id) {
  std::optional<std::string_view> v = storage::Lookup(tx.GetBucket(kBucket), id);
  if (!v) return Error::New("application repository: no application with id: " + id);
  models::Application a;
  if (Error err = json::Unmarshal(*v, a)) return err;
  return a;
}

}  // namespace

Result<std::shared_ptr<ApplicationRepository>> ApplicationRepository::New(store::DB& db) {
  Error err = storage::Update(db, [](store::Tx& tx) {
    return Plain("could not create outgoing applications bucket: ",
                 storage::StatusError(tx.CreateBucketIfNotExists(kBucket)));
  });
  if (err) return err;
  log::Trace("application bucket initialized");
  return std::shared_ptr<ApplicationRepository>(new ApplicationRepository(db));
}

Error ApplicationRepository::Store(const models::Application& a) {
  std::string value;
  if (Error err = json::Marshal(a, value)) return Plain("could not marshal marshal application: ", err);
  return storage::Update(db_, [&](store::Tx& tx) { return Put(tx, a.Id, value); });
}

Error ApplicationRepository::StoreWithTx(const models::Application& a, store::Tx& tx) {
  std::string value;
  if (Error err = json::Marshal(a, value)) return Plain("could not marshal application: ", err);
  return Put(tx, a.Id, value);
}

Result<std::vector<models::Application>> ApplicationRepository::Fetch() {
  return Walk(db_, [](const models::Application&) { return true; });
}

Result<std::vector<models::Application>> ApplicationRepository::GetByStatus(const std::string& status) {
  return Walk(db_, [&](const models::Application& a) { return a.Status == status; });
}

Result<models::Application> ApplicationRepository::GetByID(const std::string& id) {
  return storage::ViewResult<models::Application>(db_, [&](store::Tx& tx) { return Get(tx, id); });
}

Result<models::Application> ApplicationRepository::GetByIDWithTx(const std::string& id, store::Tx& tx) {
  return Get(tx, id);
}

Error ApplicationRepository::DeleteAll() {
  return storage::Update(db_, [](store::Tx& tx) -> Error {
    if (Error e = storage::StatusError(tx.DeleteBucket(kBucket))) {
      return Plain("DeleteAll could not delete appplications bucket: ", e);
    }
    return Plain("DeleteAll could not create outgoing applications bucket: ",
                 storage::StatusError(tx.CreateBucket(kBucket)));
  });
}

Error ApplicationRepository::DeleteWithTx(const std::string& id, store::Tx& tx) {
  store::Bucket* b = tx.GetBucket(kBucket);
  store::Status s = b ? b->Delete(id) : store::Status::BucketNotFound();
  return Plain("DeleteWithTx could not delete appplications: ", storage::StatusError(s));
}

}  // namespace vesk::application
