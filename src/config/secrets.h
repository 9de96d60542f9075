// The three secrets may also come from the environment or from systemd's
// credentials, where other local users cannot read them as they can read a
// command line. An option given on the command line still comes first.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vesk::config {

struct SecretSource {
  std::string_view option;      // the command-line option, e.g. "admin"
  std::string_view what;        // as a warning names it
  std::string_view variable;    // the environment variable
  std::string_view credential;  // the file's name in $CREDENTIALS_DIRECTORY
};

inline constexpr std::array<SecretSource, 3> kSecretSources{{
    {"admin", "the admin key", "VESK_ADMIN_KEY", "admin-key"},
    {"apikey", "the API key", "VESK_API_KEY", "api-key"},
    {"password", "the password", "VESK_AUTH_PASSWORD", "auth-password"},
}};

// A credential file larger than this is not a secret but a mistake.
inline constexpr std::size_t kMaxCredentialBytes = 64 * 1024;

// The secret from its environment variable, else from its credential file
// (one trailing line break trimmed); "" when neither has it. A credential
// file that exists but cannot be read, or is too large, is an error naming
// the file.
Result<std::string> SecretOutsideCommandLine(const SecretSource& source);

}  // namespace vesk::config
