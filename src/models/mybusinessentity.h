// The operator's own business entity and its active enterprises.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "models/meta.h"
#include "models/veskTime.h"

namespace vesk::models {

struct MyEnterprise {
  std::string GUID;
  std::string AddressView;
  std::string Name;
  bool LockGetIncomingVD = false;  // an incoming-document list request is under way
  bool LockGetStockEntry = false;  // a stock-entry list request is under way
  int32_t TotalIncomingVD = 0;     // counted when listed, never stored non-zero
  int32_t TotalStockEntries = 0;
};
constexpr auto describe(meta::Tag<MyEnterprise>) {
  using T = MyEnterprise;
  return meta::record<T>("MyEnterprise", meta::field("GUID", &T::GUID), meta::field("AddressView", &T::AddressView),
                         meta::field("Name", &T::Name), meta::field("LockGetIncomingVD", &T::LockGetIncomingVD),
                         meta::field("LockGetStockEntry", &T::LockGetStockEntry),
                         meta::field("TotalIncomingVD", &T::TotalIncomingVD),
                         meta::field("TotalStockEntries", &T::TotalStockEntries));
}

struct MyBusinessEntity {
  VeskTime SyncTime;  // never set, so always the zero time
  std::string GUID;   // the issuer id; the key in the store
  std::optional<std::map<std::string, MyEnterprise>> Enterprises;  // keyed by enterprise guid
};
constexpr auto describe(meta::Tag<MyBusinessEntity>) {
  using T = MyBusinessEntity;
  return meta::record<T>("MyBusinessEntity", meta::field("SyncTime", &T::SyncTime), meta::field("GUID", &T::GUID),
                         meta::field("Enterprises", &T::Enterprises));
}

}  // namespace vesk::models
