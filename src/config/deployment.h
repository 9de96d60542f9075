// Deployment values read from the environment: the production and test
// endpoints and the host of the schema namespace URIs.
#pragma once

#include <string>

#include "base/error.h"

namespace vesk::config {

struct Deployment {
  std::string production = "https://api.vesk.example";       // VESK_PRODUCTION_URL
  std::string test = "https://test.vesk.example:8002";        // VESK_TEST_URL
  std::string schema_host = "api.vesk.example";               // VESK_SCHEMA_HOST
};

// Reads the three variables (defaults where unset). An endpoint that is not an
// https URL of scheme, host and optional port, or a schema host that is not a
// plain host name, is an error naming the variable.
Result<Deployment> DeploymentFromEnv();

// The deployment in force: read once from the environment on first use; a
// bad environment leaves the defaults here and is reported by
// DeploymentFromEnv at start.
const Deployment& CurrentDeployment();

// "http://<schema host><path>", the form of every namespace URI of the
// remote service's schemas.
std::string SchemaURI(const std::string& path);

}  // namespace vesk::config
