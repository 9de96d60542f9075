/*
 * Reads integer settings from the current deployment by key; any key it does not match gives 0.
 */
#include "config/registry.h"

#include "config/deployment.h"

namespace vesk::config {

int Int(std::string_view key) {
  if (key == kEnterpriseServiceCount) return CurrentDeployment().enterprise_service_count;
  return 0;
}

}  // namespace vesk::config
