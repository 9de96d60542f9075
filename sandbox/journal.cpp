/*
 * Records requests under one mutex: Add appends and drops the oldest at kJournalLimit, All returns
 * a copy, Clear empties the log.
 */
#include "sandbox/journal.h"

namespace vesk::sandbox {

void Journal::Add(HttpRequest r) {
  std::lock_guard lock(mu_);
  if (received_.size() == kJournalLimit) received_.pop_front();
  received_.push_back(std::move(r));
}

std::vector<HttpRequest> Journal::All() {
  std::lock_guard lock(mu_);
  return {received_.begin(), received_.end()};
}

void Journal::Clear() {
  std::lock_guard lock(mu_);
  received_.clear();
}

}  // namespace vesk::sandbox
