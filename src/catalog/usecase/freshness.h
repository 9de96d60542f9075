// The start-up check of a catalog that must not be older than a calendar
// month: units and purposes.
#pragma once

#include <string_view>

#include "catalog/usecase/catalog_usecase.h"
#include "models/veskTime.h"

namespace vesk::catalog {

// A catalog synchronised at `synced` is outdated at `now` when one calendar
// month later (overflowing days rolling into the next month) lies before now.
bool Outdated(const models::VeskTime& synced, const models::VeskTime& now);

struct FreshnessTexts {
  std::string_view outdated;  // info, before synchronising
  std::string_view fresh;     // trace
  std::string_view failed;    // fatal
};

// An unreadable sync time skips the check; a failed synchronisation ends the
// process after logging its cause.
void EnsureFresh(CatalogUsecase& usecase, const FreshnessTexts& texts);

}  // namespace vesk::catalog
