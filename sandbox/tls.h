// The sandbox's certificates: a CA of its own and a server certificate for
// localhost, 127.0.0.1 and ::1 signed by it, made in the state directory at
// the first start and reused afterwards. Clients trust the sandbox through
// the CA file (curl's CAINFO, or SSL_CERT_FILE for OpenSSL's default paths).
#pragma once

#include <string>

#include "base/error.h"

namespace vesk::sandbox {

struct TlsFiles {
  std::string ca;           // <dir>/ca.pem
  std::string certificate;  // <dir>/server.pem
  std::string key;          // <dir>/server-key.pem, readable by the owner only
};

// The files in dir, made when any of them is missing or unreadable. The
// CA's key is not kept: nothing else is ever signed with it.
Result<TlsFiles> EnsureCertificates(const std::string& dir);

}  // namespace vesk::sandbox
