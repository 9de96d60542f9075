// The process-wide configuration: one Params value, Settings(), filled at
// start-up from the command line and the deployment's endpoints, read
// everywhere afterwards. Only the run-level settings and the own business
// entity change while the service runs; both are replaced as whole
// immutable snapshots, so a reader never sees a half-replaced value.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "log/log.h"
#include "models/mybusinessentity.h"
#include "models/runlevel.h"

namespace vesk::config {

// A value replaced as a whole; readers get a snapshot that stays valid for as
// long as they hold it.
template <class T>
class Snapshot {
 public:
  Snapshot() : value_(std::make_shared<const T>()) {}
  std::shared_ptr<const T> Get() const {
    std::lock_guard<std::mutex> lock(mu_);
    return value_;
  }
  void Set(T value) {
    auto next = std::make_shared<const T>(std::move(value));
    {
      std::lock_guard<std::mutex> lock(mu_);
      value_.swap(next);
    }
    replaced_.notify_all();
  }
  // Blocks until the time `deadline` answers for the value in force has
  // passed; a replaced value is asked again at once, so that it counts for
  // the wait already under way.
  template <class Deadline>
  void WaitUntil(Deadline deadline) const {
    std::unique_lock<std::mutex> lock(mu_);
    for (auto until = deadline(*value_); std::chrono::steady_clock::now() < until; until = deadline(*value_)) {
      replaced_.wait_until(lock, until);
    }
  }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable replaced_;
  std::shared_ptr<const T> value_;
};

struct RunLevelGroup {
  Snapshot<models::RunLevelSettings> S;  // the settings in force
  // Per-enterprise settings: nothing fills them, so they stay absent.
};

// The remote service's addresses. The production and test hosts and the host
// of the schema namespaces are deployment values.
struct ServiceURLs {
  std::string URL_ApplicationService;
  std::string URL_BusinessEntityService;
  std::string URL_CountryService;
  std::string URL_DiseaseService;
  std::string URL_DistrictService;
  std::string URL_EnterpriseService;
  std::string URL_LocalityService;
  std::string URL_PurposeService;
  std::string URL_RegionService;
  std::string URL_ResearchMethodService;
  std::string URL_StreetService;
  std::string URL_UnitService;

  // The twelve addresses on one endpoint ("https://host[:port]").
  static ServiceURLs On(const std::string& endpoint);
};

struct Params : ServiceURLs {
  std::string AdminKey;
  std::string ApiKey;
  std::string IssuerID;
  std::string AuthLogin;
  std::string AuthPassword;
  std::string UserLogin;
  std::string Port;
  std::string EndPoint;
  log::Level LogLevel = log::Level::kInfo;
  Snapshot<models::MyBusinessEntity> MyBusinessEntity;
  RunLevelGroup RunLevel;
};

// The one value. It starts with the production addresses and every other
// field empty.
Params& Settings();

// The admin key of Settings(), for checks that look it up at each request.
const std::string& AdminKey();

}  // namespace vesk::config
