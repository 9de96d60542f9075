#include "catalog/usecase/freshness.h"

namespace vesk::catalog {

bool Outdated(const models::VeskTime& synced, const models::VeskTime& now) {
  return synced.AddDate(0, 1, 0).Before(now);
}

}  // namespace vesk::catalog
