// A load of one request over keep-alive connections, each sending it again
// as soon as its answer came, and the percentiles of what it measured; for
// the benches that run their servers in process (the tests' HTTP client).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/http_harness.h"

namespace vesk::bench {

// The latencies in microseconds of every request answered until `end`, over
// `connections` connections to the port.
inline std::vector<double> KeepAliveLoad(uint16_t port, const std::string& request, int connections,
                                         std::chrono::steady_clock::time_point end) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::vector<double>> lat(connections);
  std::vector<std::thread> load;
  for (int i = 0; i < connections; ++i) {
    load.emplace_back([&, i] {
      http::testing::Client c(port);
      while (Clock::now() < end) {
        Clock::time_point t = Clock::now();
        c.Send(request);
        if (!c.Read()) return;
        lat[i].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
      }
    });
  }
  for (auto& t : load) t.join();
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  return all;
}

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * (v.size() - 1));
  std::nth_element(v.begin(), v.begin() + k, v.end());
  return v[k];
}

}  // namespace vesk::bench
