/*
 * Checks at start-up whether a catalog's sync time is more than a calendar month old and, if it
 * is, runs a full synchronisation that must succeed.
 */
#include "catalog/usecase/freshness.h"

#include "log/log.h"

namespace vesk::catalog {

bool Outdated(const models::VeskTime& synced, const models::VeskTime& now) {
  return synced.AddDate(0, 1, 0).Before(now);
}

void EnsureFresh(CatalogUsecase& usecase, const FreshnessTexts& texts) {
  Result<models::VeskTime> synced = usecase.FetchSyncTime();
  // An unreadable sync time returns quietly, and nothing is logged here.
  if (!synced.ok()) return;
  if (!Outdated(*synced, models::VeskTime::Now())) {
    log::Trace(texts.fresh);
    return;
  }
  log::Info(texts.outdated);
  if (Error err = usecase.GetList()) {
    log::Error(err);  // the cause, which the fatal line does not name
    log::Fatal(texts.failed);
  }
}

}  // namespace vesk::catalog
