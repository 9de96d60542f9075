// The requests the service side received, newest last, for tests to read
// back. It keeps the latest kJournalLimit requests.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "sandbox/http.h"

namespace vesk::sandbox {

inline constexpr std::size_t kJournalLimit = 10'000;

// Thread-safe.
class Journal {
 public:
  void Add(HttpRequest r);
  std::vector<HttpRequest> All();
  void Clear();

 private:
  std::mutex mu_;
  std::deque<HttpRequest> received_;
};

}  // namespace vesk::sandbox
