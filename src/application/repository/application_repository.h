// The applications of the pipeline, as JSON under their Id in the bucket
// "applications" of "vesk.db". Operations ending in WithTx work inside the
// caller's write transaction and neither commit nor roll back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "json/pieces.h"
#include "models/meta.h"
#include "models/application.h"
#include "store/store.h"

namespace vesk::application {

class ApplicationRepository {
 public:
  // Creates the bucket when missing.
  static Result<std::shared_ptr<ApplicationRepository>> New(store::DB& db);

  Error Store(const models::Application& a);
  Error StoreWithTx(const models::Application& a, store::Tx& tx);
  // In ascending Id order; never fails (an undecodable value ends the list).
  Result<std::vector<models::Application>> Fetch();
  // Fetch as one JSON array written while it is sent, from one read
  // transaction held until the stream is gone, each record changed by
  // `fill` as it is decoded.
  Result<std::unique_ptr<json::Pieces>> Stream(std::function<void(models::Application&)> fill);
  // Those whose Status is exactly `status`.
  Result<std::vector<models::Application>> GetByStatus(const std::string& status);
  Result<models::Application> GetByID(const std::string& id);
  Result<models::Application> GetByIDWithTx(const std::string& id, store::Tx& tx);
  // Empties the bucket; all or nothing.
  Error DeleteAll();
  // What DeleteAllWithTx tells of each application it removes: its kind and
  // enterprise, read without the rest (the raw texts may be large).
  struct Removed {
    std::string Type;
    std::string EnterpriseGUID;
  };
  // The same in the caller's transaction; answers what it removed (of the
  // records that decode).
  Result<std::vector<Removed>> DeleteAllWithTx(store::Tx& tx);
  Error DeleteWithTx(const std::string& id, store::Tx& tx);

 private:
  explicit ApplicationRepository(store::DB& db) : db_(db) {}
  store::DB& db_;
};

constexpr auto describe(meta::Tag<ApplicationRepository::Removed>) {
  using T = ApplicationRepository::Removed;
  return meta::record<T>("Application", meta::field("Type", &T::Type),
                         meta::field("EnterpriseGUID", &T::EnterpriseGUID));
}

}  // namespace vesk::application
