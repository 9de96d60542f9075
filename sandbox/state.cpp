/*
 * Readers copy the shared pointer under mu_ and keep that snapshot; writers publish a whole new
 * dataset, also holding change_mu_.
 */
#include "sandbox/state.h"

namespace vesk::sandbox {

State::State(Dataset initial) : initial_(std::move(initial)), data_(std::make_shared<const Dataset>(initial_)) {}

std::shared_ptr<const Dataset> State::data() const {
  std::lock_guard lock(mu_);
  return data_;
}

void State::Publish(std::shared_ptr<const Dataset> next) {
  std::lock_guard lock(mu_);
  data_ = std::move(next);
}

void State::Reset() {
  {
    // Held so that a Change running now cannot publish after the reset.
    std::lock_guard writer(change_mu_);
    Publish(std::make_shared<const Dataset>(initial_));
  }
  rules_.Clear();
  journal_.Clear();
  desk_.Reset();
}

}  // namespace vesk::sandbox
