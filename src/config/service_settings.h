// The Windows service's settings file, vesk-gateway.env in its data folder,
// with the names of the Linux package's environment file: six of them stand
// for options, as the package's unit passes them on its command line; every
// other name is a variable of the process's environment (the deployment
// values, SSL_CERT_FILE, proxies). The three secrets are refused there: a
// service takes them from its credentials folder alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "config/env_file.h"

namespace vesk::config {

inline constexpr std::string_view kServiceSettingsFile = "vesk-gateway.env";

struct ServiceSettings {
  std::vector<std::string> options;   // "-authlogin=LOGIN", in the file's order
  std::vector<EnvEntry> environment;  // to be set in the process's environment
};

// Splits the file's entries (ParseEnvFile); `file` and `credentials` (the
// folder the secrets belong in) are named in the error for a secret.
Result<ServiceSettings> ServiceSettingsFrom(const std::vector<EnvEntry>& entries, std::string_view file,
                                            std::string_view credentials);

// The commented file a service writes on its first start, LF line ends.
std::string_view ServiceSettingsTemplate();

}  // namespace vesk::config
