#include "httpserver/body_budget.h"

#include <algorithm>

namespace vesk::http {
namespace {

// Smallest first allocation of a body that is not smaller than this.
constexpr std::uint64_t kMinBodyCapacity = 16 * 1024;

// The smallest of ceiling, ceiling/2, ceiling/4, ... that holds `needed`, at
// least doubles `capacity` and is not below kMinBodyCapacity; the ceiling
// itself when it is smaller than that.
std::uint64_t NextCapacity(std::uint64_t capacity, std::uint64_t needed, std::uint64_t ceiling) {
  const std::uint64_t floor = std::max({needed, 2 * capacity, kMinBodyCapacity});
  std::uint64_t c = ceiling;
  while (c / 2 >= floor) c /= 2;
  return c;
}

}  // namespace

BodyBudget::BodyBudget(std::uint64_t bytes, std::chrono::milliseconds wait)
    : bytes_(bytes), wait_(wait), free_(bytes) {}

bool BodyBudget::Take(std::uint64_t n) {
  std::unique_lock lock(mu_);
  if (!freed_.wait_for(lock, wait_, [&] { return free_ >= n; })) return false;
  free_ -= n;
  return true;
}

std::uint64_t BodyBudget::in_use() {
  std::lock_guard lock(mu_);
  return bytes_ - free_;
}

void BodyBudget::Give(std::uint64_t n) {
  if (n == 0) return;
  {
    std::lock_guard lock(mu_);
    free_ += n;
  }
  freed_.notify_all();
}

bool BodyAllowance::Ensure(std::uint64_t n) {
  if (n <= held_) return true;
  if (!budget_.Take(n - held_)) return false;
  held_ = n;
  return true;
}

bool AppendWithin(std::string& body, std::string_view bytes, std::uint64_t ceiling, BodyAllowance& allowance) {
  const std::uint64_t needed = body.size() + bytes.size();
  if (needed > ceiling) return false;
  if (needed > body.capacity()) {
    const std::uint64_t capacity = NextCapacity(body.capacity(), needed, ceiling);
    if (!allowance.Ensure(capacity)) return false;
    body.reserve(capacity);
  }
  body.append(bytes);
  return true;
}

}  // namespace vesk::http
