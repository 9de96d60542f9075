// The writer's output: a std::string used as raw storage, so that each token
// costs one capacity check and a copy. Bytes [0, size()) are written; the
// string itself may be longer, the rest being scratch until Finish().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace vesk::json::detail {

// No writer reserves more than this ahead of what it writes. A caller that
// sized the string for the bytes it expects adds this much, so that the last
// reservation finds room instead of doubling a large string.
inline constexpr std::size_t kMostReserved = 32 * 1024;

class Buffer {
 public:
  explicit Buffer(std::string& s) : s_(s), n_(s.size()) {}
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  std::size_t size() const { return n_; }

  // Room for k more bytes: write them at the returned pointer, then Commit.
  [[gnu::always_inline]] char* Reserve(std::size_t k) {
    if (s_.size() - n_ < k) Grow(k);
    return s_.data() + n_;
  }
  void Commit(const char* end) { n_ = static_cast<std::size_t>(end - s_.data()); }

  [[gnu::always_inline]] void Put(char c) {
    *Reserve(1) = c;
    ++n_;
  }
  [[gnu::always_inline]] void Put(std::string_view v) {
    std::memcpy(Reserve(v.size()), v.data(), v.size());
    n_ += v.size();
  }

  // Forgets everything written after the first n bytes.
  void Truncate(std::size_t n) { n_ = std::min(n, n_); }
  // Cuts the string to the bytes written.
  void Finish() { s_.resize(n_); }

 private:
  // Out of line, so that the common path of Reserve stays small enough to
  // inline.
  [[gnu::noinline]] void Grow(std::size_t k) { s_.resize(std::max({s_.capacity(), s_.size() * 2, n_ + k})); }

  std::string& s_;
  std::size_t n_;
};

}  // namespace vesk::json::detail
