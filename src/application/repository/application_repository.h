// The applications of the pipeline, as JSON under their Id in the bucket
// "applications" of "vesk.db". Operations ending in WithTx work inside the
// caller's write transaction and neither commit nor roll back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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
  // How many applications there are of each kind and status ({Type,
  // Status}), read in one transaction without the rest of each record;
  // records that do not decode are not counted. Read again only after a
  // commit to the file.
  using Tally = std::map<std::pair<std::string, std::string>, std::uint64_t>;
  Result<Tally> CountByTypeAndStatus();

 private:
  explicit ApplicationRepository(store::DB& db) : db_(db) {}
  store::DB& db_;
  std::mutex tally_mu_;  // guards the two below
  std::optional<uint64_t> tally_tx_;  // the transaction tally_ was read in
  Tally tally_;
};

// An application's place in the queue, read without the rest of the record.
struct Place {
  std::string Type;
  std::string Status;
};

constexpr auto describe(meta::Tag<Place>) {
  return meta::record<Place>("Application", meta::field("Type", &Place::Type), meta::field("Status", &Place::Status));
}

constexpr auto describe(meta::Tag<ApplicationRepository::Removed>) {
  using T = ApplicationRepository::Removed;
  return meta::record<T>("Application", meta::field("Type", &T::Type),
                         meta::field("EnterpriseGUID", &T::EnterpriseGUID));
}

}  // namespace vesk::application
