/*
 * Maps action names to actions and keeps the rules that requests draw on. Add and Clear change the
 * list under the mutex; Take walks it in the order added, under the same lock, and for one path
 * and operation collects at most one transport rule, the edit of every matching change rule and
 * the merged shaping of every matching shaping rule. It counts down each rule it uses and drops
 * those whose count runs out.
 */
#include "sandbox/rules.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vesk::sandbox {
namespace {

// The names ActionByName matches exactly, case included; ActionNames lists them in this order.
constexpr std::array<std::pair<std::string_view, Action>, 13> kNames = {{
    {"fault", Action::kFault},
    {"status", Action::kStatus},
    {"html", Action::kHtml},
    {"delay", Action::kDelay},
    {"stall", Action::kStall},
    {"endless", Action::kEndless},
    {"trickle", Action::kTrickle},
    {"cut", Action::kCut},
    {"quote", Action::kQuote},
    {"cap", Action::kCap},
    {"lie", Action::kLie},
    {"timeForm", Action::kTimeForm},
    {"change", Action::kChange},
}};

bool IsShaping(Action a) { return a == Action::kCap || a == Action::kLie || a == Action::kTimeForm; }

void Merge(const Rule& r, Shaping& s) {
  switch (r.action) {
    case Action::kCap: {
      const auto cap = static_cast<uint64_t>(r.records.value_or(0));
      // A later cap only ever lowers an earlier one: caps of 50 then 20 give 20, and 20 then 50
      // also give 20.
      s.cap = s.cap ? std::min(*s.cap, cap) : cap;
      break;
    }
    case Action::kLie:
      if (r.total) s.total = r.total;
      if (r.count) s.count = r.count;
      if (r.offset) s.offset = r.offset;
      if (r.records) s.records = static_cast<uint64_t>(*r.records);
      break;
    case Action::kTimeForm:
      s.time_form = r.time_form;
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<Action> ActionByName(std::string_view name) {
  for (const auto& [n, a] : kNames) {
    if (n == name) return a;
  }
  return std::nullopt;
}

std::string ActionNames() {
  std::string out;
  for (const auto& [n, a] : kNames) out.append(out.empty() ? "" : ", ").append(n);
  return out;
}

void Rules::Add(Rule r) {
  std::lock_guard lock(mu_);
  rules_.push_back(std::move(r));
}

void Rules::Clear() {
  std::lock_guard lock(mu_);
  rules_.clear();
}

Taken Rules::Take(std::string_view path, std::string_view operation) {
  Taken taken;
  std::lock_guard lock(mu_);
  for (auto it = rules_.begin(); it != rules_.end();) {
    if ((!it->path.empty() && it->path != path) || (!it->operation.empty() && it->operation != operation)) {
      ++it;
      continue;
    }
    if (it->skip > 0) {
      --it->skip;
      ++it;
      continue;
    }
    if (IsShaping(it->action)) {
      Merge(*it, taken.shaping);
    } else if (it->action == Action::kChange) {
      taken.edits.push_back(it->edit);
    } else if (!taken.transport) {
      taken.transport = *it;
    } else {
      ++it;  // a later transport rule waits for a request of its own
      continue;
    }
    // Only a positive times counts down, so -1 keeps the rule for every later request; a rule
    // still skipping was passed over above without using any of its times.
    if (it->times > 0 && --it->times == 0) {
      it = rules_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

}  // namespace vesk::sandbox
