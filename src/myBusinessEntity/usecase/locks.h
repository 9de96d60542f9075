// The two operation locks of an own enterprise. A lock is named by its type
// text; each type is one flag of the enterprise's entry, and any other text
// names no flag.
#pragma once

#include <string_view>

#include "models/mybusinessentity.h"

namespace vesk::myBusinessEntity {

inline constexpr std::string_view kGetVetDocumentLock = "GetVetDocumentLock";  // LockGetIncomingVD
inline constexpr std::string_view kGetStockEntryLock = "GetStockEntryLock";    // LockGetStockEntry

// The flag `type` names in `e`; null for a type that names none.
inline bool* LockFlag(models::MyEnterprise& e, std::string_view type) {
  if (type == kGetVetDocumentLock) return &e.LockGetIncomingVD;
  if (type == kGetStockEntryLock) return &e.LockGetStockEntry;
  return nullptr;
}

}  // namespace vesk::myBusinessEntity
