// The configuration registry: integer values by dotted key, each with a
// deployment variable as its source (see config/deployment.h).
#pragma once

#include <string_view>

namespace vesk::config {

// Page size of the activity-location list (VESK_ENTERPRISE_SERVICE_COUNT).
inline constexpr std::string_view kEnterpriseServiceCount = "vesk.EnterpriseServiceCount";

// The value under `key`; 0 for a key nothing configures.
int Int(std::string_view key);

}  // namespace vesk::config
