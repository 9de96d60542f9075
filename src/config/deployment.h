// Deployment values read from the environment: the production and test
// endpoints, the host of the schema namespace URIs (see schemas.h), the HTTP server's limits,
// the page size of the activity-location list and the bounds of every remote call.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"

namespace vesk::config {

// The bounds of one remote call unless the deployment sets them: a larger
// answer, or a longer call, is a peer gone wrong.
inline constexpr std::uint64_t kDefaultMaxRemoteAnswerBytes = std::uint64_t{64} << 20;
inline constexpr std::chrono::seconds kDefaultRemoteCallTimeout{120};
// The longest deadline taken, so that it adds to a clock reading without overflow.
inline constexpr std::uint64_t kLongestRemoteCallTimeoutSeconds = 1'000'000'000;

struct Deployment {
  std::string production = "https://api.vesk.example";       // VESK_PRODUCTION_URL
  std::string test = "https://test.vesk.example:8002";        // VESK_TEST_URL
  std::string schema_host = "api.vesk.example";               // VESK_SCHEMA_HOST
  // Unset: the HTTP server's own defaults.
  std::optional<std::uint64_t> max_body_bytes_in_flight;  // VESK_MAX_BODY_BYTES_IN_FLIGHT
  std::optional<std::uint64_t> max_connections;           // VESK_MAX_CONNECTIONS
  int enterprise_service_count = 100;                     // VESK_ENTERPRISE_SERVICE_COUNT
  std::uint64_t max_remote_answer_bytes = kDefaultMaxRemoteAnswerBytes;    // VESK_MAX_REMOTE_ANSWER_BYTES
  std::chrono::seconds remote_call_timeout = kDefaultRemoteCallTimeout;  // VESK_REMOTE_CALL_TIMEOUT
};

// The largest page of the activity-location list a deployment may ask for.
inline constexpr std::uint64_t kLargestEnterprisePage = 1000;

// Reads the eight variables (defaults where unset). An endpoint that is not an
// https URL of scheme, host and optional port, a schema host that is not a
// plain host name, a limit that is not a whole number of at least 1 (a call's
// time-out, in seconds, at most kLongestRemoteCallTimeoutSeconds), or a page
// size outside 1 to kLargestEnterprisePage, is an error naming the variable.
Result<Deployment> DeploymentFromEnv();

// The deployment in force: read once from the environment on first use; a
// bad environment leaves the defaults here and is reported by
// DeploymentFromEnv at start.
const Deployment& CurrentDeployment();

}  // namespace vesk::config
