// The sandbox's command line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "sandbox/catalogs.h"

namespace vesk::sandbox {

struct Options {
  std::string dir = ".vesk-sandbox";  // state: the certificates
  uint16_t port = 8002;               // HTTPS
  uint16_t control_port = 8003;       // plain HTTP
  std::string login = "sandbox";      // basic credentials the service expects
  std::string password = "sandbox";
  std::string api_key = "sandbox-api-key";  // the API key application requests must carry
  uint64_t seed = 1;
  std::array<std::optional<uint64_t>, kCatalogCount> sizes{};  // unset: the catalog's default
  bool help = false;
};

// Options take two dashes or one, the value as the next argument or after "=".
Result<Options> ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace vesk::sandbox
