// The two operation locks of an own enterprise. A lock is named by its type
// text; each type is one flag of the enterprise's entry, and any other text
// names no flag.
#pragma once

#include <string>
#include <string_view>

#include "models/mybusinessentity.h"

namespace vesk::myBusinessEntity {

inline constexpr std::string_view kGetVetDocumentLock = "GetVetDocumentLock";  // LockGetIncomingVD
inline constexpr std::string_view kGetStockEntryLock = "GetStockEntryLock";    // LockGetStockEntry

// The operator's release of a lock, a route of this module.
inline constexpr std::string_view kUnlockRoute = "/myBusinessEntity/:entguid/unlock/:type";
// The path of that route for one enterprise and lock.
inline std::string UnlockPath(std::string_view entguid, std::string_view type) {
  std::string path(kUnlockRoute);
  path.replace(path.find(":type"), 5, type);
  return path.replace(path.find(":entguid"), 8, entguid);
}

// The flag `type` names in `e`; null for a type that names none.
inline bool* LockFlag(models::MyEnterprise& e, std::string_view type) {
  if (type == kGetVetDocumentLock) return &e.LockGetIncomingVD;
  if (type == kGetStockEntryLock) return &e.LockGetStockEntry;
  return nullptr;
}

}  // namespace vesk::myBusinessEntity
