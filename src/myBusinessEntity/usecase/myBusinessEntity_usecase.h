// The operator's own business entity: learned from the remote service once,
// refreshed at every start (locks cleared, catalog records of its
// enterprises brought in, their buckets made, Settings.MyBusinessEntity
// replaced), and the two operation locks per own enterprise that keep a
// second list operation of a kind from being queued while one runs.
//
// The locks are flags of the one stored MyBusinessEntity record. The WithTx
// operations read and write it inside the caller's write transaction of
// "vesk.db", so a lock changes together with the caller's other writes or
// not at all; the store runs one write transaction at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "catalog/members.h"
#include "models/catalog.h"
#include "models/mybusinessentity.h"
#include "myBusinessEntity/repository/myBusinessEntity_repository.h"
#include "remote/client.h"
#include "store/store.h"

namespace vesk::myBusinessEntity {

// How many records the modules that hold them keep for an enterprise: the
// counters of FetchEnterprises, handed in where the service is wired.
struct Counts {
  std::function<int32_t(const std::string& entguid)> documents;      // incoming vet documents
  std::function<int32_t(const std::string& entguid)> stock_entries;  // stock entries
};

class MyBusinessEntityUsecase {
 public:
  MyBusinessEntityUsecase(std::shared_ptr<MyBusinessEntityRepository> repo,
                          std::shared_ptr<catalog::EnterpriseRepository> enterprises,
                          Counts counts, std::shared_ptr<catalog::EnterpriseUsecase> enterprise_usecase,
                          remote::Limits limits = {});

  // The start-up refresh of the own business entity `guid` (see above). The
  // remote list is asked for only when nothing is stored. A store that
  // fails for the record or its buckets ends the process.
  Error CheckActivityLocationList(const std::string& guid);

  // Every page of the activity-location list of Settings.IssuerID, stored in
  // the enterprise catalog once complete. On a failure the records gathered
  // so far come with the error.
  Result<std::vector<models::Enterprise>> GetActivityLocationList();

  // The stored record with the document and stock entry counts of each
  // enterprise filled in (they are not stored).
  Result<models::MyBusinessEntity> FetchEnterprises(const std::string& guid);

  // Whether `entguid` is an enterprise of the stored own business entity,
  // read in `tx`; an error when that record cannot be read.
  Result<bool> IsOwnEnterpriseWithTx(const std::string& entguid, store::Tx& tx);
  // Whether the lock `type` of enterprise `entguid` is held, read in `tx`
  // (a read or write transaction of "vesk.db"). An enterprise that is not an
  // own one holds no lock; a type that names no lock, or an own business
  // entity that cannot be read, counts as held.
  bool IsEnterpriseLockedWithTx(const std::string& entguid, std::string_view type, store::Tx& tx);
  bool IsEnterpriseLocked(const std::string& entguid, std::string_view type);
  // Sets or clears the lock inside the caller's write transaction, which the
  // caller commits. An enterprise that is not an own one changes nothing.
  Error LockEnterpriseWithTx(const std::string& entguid, std::string_view type, store::Tx& tx);
  Error UnLockEnterpriseWithTx(const std::string& entguid, std::string_view type, store::Tx& tx);
  // Clears the lock in a transaction of its own (the operator's release).
  Error UnLockEnterprise(const std::string& entguid, std::string_view type);

 private:
  // The own business entity from the remote list of its enterprises.
  Result<models::MyBusinessEntity> FromRemote(const std::string& guid);
  void CacheEnterpriseRecords(const models::MyBusinessEntity& be);

  std::shared_ptr<MyBusinessEntityRepository> repo_;
  std::shared_ptr<catalog::EnterpriseRepository> enterprises_;
  Counts counts_;
  std::shared_ptr<catalog::EnterpriseUsecase> enterprise_usecase_;
  remote::Limits limits_;  // of every call to the remote service
};

}  // namespace vesk::myBusinessEntity
