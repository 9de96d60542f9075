// Memory for request bodies: one budget shared by every connection, each
// request's share of it, and how a body grows within that share.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace vesk::http {

// Bytes that request bodies may hold at once, all connections together.
class BodyBudget {
 public:
  // A taker that finds too little left waits up to `wait` for others to give
  // bytes back before it gives up.
  BodyBudget(std::uint64_t bytes, std::chrono::milliseconds wait);
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  std::uint64_t bytes() const { return bytes_; }
  // Bytes taken and not yet given back.
  std::uint64_t in_use();
  // False when n bytes did not become free within the wait.
  bool Take(std::uint64_t n);
  void Give(std::uint64_t n);

 private:
  const std::uint64_t bytes_;
  const std::chrono::milliseconds wait_;
  std::mutex mu_;
  std::condition_variable freed_;
  std::uint64_t free_;  // guarded by mu_
};

// One request's share of the budget. It only grows, and goes back whole when
// the request is done.
class BodyAllowance {
 public:
  explicit BodyAllowance(BodyBudget& budget) : budget_(budget) {}
  ~BodyAllowance() { budget_.Give(held_); }
  BodyAllowance(const BodyAllowance&) = delete;
  BodyAllowance& operator=(const BodyAllowance&) = delete;

  // Holds at least n bytes afterwards; false when the budget could not spare
  // the difference in time (what was held stays held).
  bool Ensure(std::uint64_t n);

 private:
  BodyBudget& budget_;
  std::uint64_t held_ = 0;
};

// Appends bytes that arrived to a body that will never exceed `ceiling` (its
// announced length, else the limit for one body). The capacity follows the
// bytes received, never the ceiling alone: at most twice them past a first
// block of under 32 KiB. It steps through ceiling/2^k, so each growth at least
// doubles it and the copy it makes never holds more than the new capacity. The allowance is made to cover the capacity before
// the body grows; false (body unchanged) when it cannot, or when the bytes
// would pass the ceiling.
bool AppendWithin(std::string& body, std::string_view bytes, std::uint64_t ceiling, BodyAllowance& allowance);

}  // namespace vesk::http
