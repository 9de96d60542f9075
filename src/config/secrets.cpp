/*
 * Finds a secret outside the command line: first in its environment variable, then in a file of
 * that name in the systemd credentials directory. An empty variable counts as unset, so the file
 * can still supply the secret. A missing file or directory means no secret rather than an error.
 */
#include "config/secrets.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/utf8.h"

namespace vesk::config {
namespace {

Error Unreadable(const std::string& path, const std::string& why) {
  return Error::New("credential file " + path + " cannot be read: " + why);
}

// "" when the directory has no such file.
Result<std::string> ReadCredential(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  // A missing file also sets ec, so not_found is checked before ec to count as absence.
  if (st.type() == std::filesystem::file_type::not_found) return std::string();
  if (ec) return Unreadable(path, ec.message());
  if (st.type() != std::filesystem::file_type::regular) return Unreadable(path, "not a regular file");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return Unreadable(path, std::strerror(errno));
  // Asking for one byte past the limit tells the two cases apart: a file of exactly 65536 bytes
  // fits, while a read that fills all 65537 bytes means it is larger.
  std::string value(kMaxCredentialBytes + 1, '\0');
  value.resize(std::fread(value.data(), 1, value.size(), f.get()));
  if (std::ferror(f.get())) return Unreadable(path, std::strerror(errno));
  if (value.size() > kMaxCredentialBytes) {
    return Unreadable(path, "larger than " + std::to_string(kMaxCredentialBytes) + " bytes");
  }
  // One LF, then one CR, are trimmed, so "key\r\n" becomes "key" but a second line break stays
  // part of the value.
  if (!value.empty() && value.back() == '\n') value.pop_back();
  if (!value.empty() && value.back() == '\r') value.pop_back();
  if (value.starts_with(utf8::kByteOrderMark)) value.erase(0, utf8::kByteOrderMark.size());
  return value;
}

}  // namespace

Result<std::string> SecretOutsideCommandLine(const SecretSource& source) {
  if (const char* v = std::getenv(std::string(source.variable).c_str()); v != nullptr && *v != '\0') return std::string(v);
  const char* dir = std::getenv("CREDENTIALS_DIRECTORY");
  if (dir == nullptr || *dir == '\0') return std::string();
  return ReadCredential((std::filesystem::path(dir) / source.credential).string());
}

}  // namespace vesk::config
