/*
 * Turns the entries of the Windows service's settings file into command-line options and process
 * environment variables, and supplies the commented template a service writes on its first start.
 * ServiceSettingsFrom walks the entries once, in file order. A secret's name stops the walk with
 * an error. One of the six option names becomes an option string, and every other name goes
 * unchanged to the environment list.
 */
#include "config/service_settings.h"

#include <algorithm>
#include <array>
#include <utility>

#include "config/secrets.h"

namespace vesk::config {
namespace {

// The variables that stand for options, as the Linux package's unit maps them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kOptionVariables{{
    {"VESK_AUTH_LOGIN", "authlogin"},
    {"VESK_LOGIN", "login"},
    {"VESK_ISSUER_ID", "issuerid"},
    {"VESK_PORT", "port"},
    {"VESK_ENDPOINT", "endpoint"},
    {"VESK_LOG_LEVEL", "loglevel"},
}};

// Because the text begins right after R"(, the written file starts with its first comment line,
// with no blank line before it.
constexpr std::string_view kTemplate = R"(# Settings of the Vesk Gateway service, read at each start: restart the
# service after a change (net stop VeskGateway, then net start VeskGateway).
# One NAME=value a line, the value as written up to the line's end, without
# quotes; a line starting with # is a comment. The three secrets do not
# belong here: they are the files admin-key, api-key and auth-password in the
# credentials folder beside this file (see README.txt).

# The service's options.
# Basic-authentication login at the Vetis service (required).
#VESK_AUTH_LOGIN=
# User login named in operations sent to the Vetis service (required).
#VESK_LOGIN=
# Issuer id, the GUID of your own business entity.
#VESK_ISSUER_ID=
# Local HTTP port (all interfaces).
#VESK_PORT=8888
# production or test: which Vetis endpoint is used.
#VESK_ENDPOINT=production
# trace, debug, info, warning or error.
#VESK_LOG_LEVEL=info

# Deployment values.
# Production endpoint: scheme, host and optional port, no path.
#VESK_PRODUCTION_URL=https://api.vesk.example
# Test endpoint, same form.
#VESK_TEST_URL=https://test.vesk.example:8002
# Host of the schema namespace URIs.
#VESK_SCHEMA_HOST=api.vesk.example
# Bytes that request bodies may hold at once, all requests together.
#VESK_MAX_BODY_BYTES_IN_FLIGHT=268435456
# Connections served at once.
#VESK_MAX_CONNECTIONS=4096
# Page size of the activity-location list (your own enterprises), 1 to 1000.
#VESK_ENTERPRISE_SERVICE_COUNT=100
# Largest answer of the remote service, headers and body.
#VESK_MAX_REMOTE_ANSWER_BYTES=67108864
# Seconds a remote call may take in all.
#VESK_REMOTE_CALL_TIMEOUT=120
# A file of CA certificates to verify the remote service with instead of the
# Windows certificate store, for example C:\ProgramData\Vesk Gateway\ca.pem.
#SSL_CERT_FILE=
# Proxies.
#https_proxy=
#no_proxy=
)";

}  // namespace

Result<ServiceSettings> ServiceSettingsFrom(const std::vector<EnvEntry>& entries, std::string_view file,
                                            std::string_view credentials) {
  ServiceSettings out;
  for (const EnvEntry& e : entries) {
    for (const SecretSource& s : kSecretSources) {
      // The first secret name refuses the whole file. The error names its line and the folder the
      // secret belongs in, and no partial settings are returned.
      if (e.name == s.variable) {
        return Error::New(std::string(file) + " line " + std::to_string(e.line) + ": " + e.name +
                          " is a secret, which a service does not take from this file: put " + std::string(s.what) +
                          " in the file " + std::string(s.credential) + " of the credentials folder " +
                          std::string(credentials) + " and remove the line");
      }
    }
    // Names are compared exactly, so a lowercase vesk_port is not an option and goes to the
    // environment instead.
    const auto* option = std::find_if(kOptionVariables.begin(), kOptionVariables.end(),
                                      [&](const auto& o) { return e.name == o.first; });
    if (option != kOptionVariables.end()) {
      // For example, VESK_PORT=9000 becomes "-port=9000". The value is copied as written, so an
      // empty one gives "-port=", and a name given twice yields two options in file order.
      out.options.push_back("-" + std::string(option->second) + "=" + e.value);
    } else {
      out.environment.push_back(e);
    }
  }
  return out;
}

std::string_view ServiceSettingsTemplate() { return kTemplate; }

}  // namespace vesk::config
