/*
 * Rules are kept under one mutex in the order added; Take returns the first rule whose path and
 * operation match, an empty field matching anything, and uses up one of its times.
 */
#include "sandbox/rules.h"

#include <array>
#include <utility>

namespace vesk::sandbox {

// A linear scan over the five names; an unknown name gives nullopt.
std::optional<Action> ActionByName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Action>, 5> kNames = {{
      {"fault", Action::kFault},
      {"status", Action::kStatus},
      {"html", Action::kHtml},
      {"delay", Action::kDelay},
      {"stall", Action::kStall},
  }};
  for (const auto& [n, a] : kNames) {
    if (n == name) return a;
  }
  return std::nullopt;
}

void Rules::Add(Rule r) {
  std::lock_guard lock(mu_);
  rules_.push_back(std::move(r));
}

void Rules::Clear() {
  std::lock_guard lock(mu_);
  rules_.clear();
}

std::optional<Rule> Rules::Take(std::string_view path, std::string_view operation) {
  std::lock_guard lock(mu_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (!it->path.empty() && it->path != path) continue;
    if (!it->operation.empty() && it->operation != operation) continue;
    // The rule is copied before any erase, since erasing invalidates it.
    Rule taken = *it;
    // Only a positive count wears out: times 2 leaves 1 after the first match and removes the rule
    // after the second, while -1 (or 0) never removes it.
    if (it->times > 0 && --it->times == 0) rules_.erase(it);
    return taken;
  }
  return std::nullopt;
}

}  // namespace vesk::sandbox
