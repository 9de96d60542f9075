/*
 * Turns the deployment's environment variables into a Deployment. Each variable that is set must
 * pass its check, or the whole read fails with an error naming it; each unset one leaves the
 * struct's default. DeploymentFromEnv does the reading and checking, and CurrentDeployment runs it
 * once and keeps the result for the process.
 */
#include "config/deployment.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace vesk::config {
namespace {

bool HostChars(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// At most five digits, so the sum below cannot overflow an int; "0" and "65536" fail the range
// check, while "08002" is taken as 8002.
bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  int v = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= 65535;
}

// "https://host" or "https://host:port", nothing else.
bool ValidEndpoint(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.substr(0, kScheme.size()) != kScheme) return false;
  std::string_view rest = url.substr(kScheme.size());
  size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return HostChars(rest);
  return HostChars(rest.substr(0, colon)) && ValidPort(rest.substr(colon + 1));
}

Error Read(const char* name, std::string& value, bool (*valid)(std::string_view), const char* what) {
  const char* v = std::getenv(name);
  // An unset variable leaves the default in `value`; a set but empty one reaches the check and is
  // refused.
  if (v == nullptr) return Error();
  if (!valid(v)) {
    return Error::New(std::string(name) + "=\"" + v + "\" is not " + what);
  }
  value = v;
  return Error();
}

Error ReadNumber(const char* name, std::optional<std::uint64_t>& value, std::uint64_t most) {
  const char* v = std::getenv(name);
  if (v == nullptr) return Error();
  std::string_view text(v);
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars refuses a sign, a leading blank and a value past 2^64-1, and the `end` check
  // refuses trailing text such as "10s".
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || n == 0 || n > most) {
    // With no real upper bound, the message gives only the lower one.
    std::string range = most == UINT64_MAX ? "" : " and at most " + std::to_string(most);
    return Error::New(std::string(name) + "=\"" + v + "\" is not a whole number of at least 1" + range);
  }
  value = n;
  return Error();
}

Error ReadLimit(const char* name, std::optional<std::uint64_t>& value) { return ReadNumber(name, value, UINT64_MAX); }

}  // namespace

Result<Deployment> DeploymentFromEnv() {
  Deployment d;
  const char* https = "an https URL made of scheme, host and optional port (for example https://host:8002)";
  if (Error e = Read("VESK_PRODUCTION_URL", d.production, ValidEndpoint, https)) return e;
  if (Error e = Read("VESK_TEST_URL", d.test, ValidEndpoint, https)) return e;
  if (Error e = Read("VESK_SCHEMA_HOST", d.schema_host, HostChars, "a host name")) return e;
  if (Error e = ReadLimit("VESK_MAX_BODY_BYTES_IN_FLIGHT", d.max_body_bytes_in_flight)) return e;
  if (Error e = ReadLimit("VESK_MAX_CONNECTIONS", d.max_connections)) return e;
  std::optional<std::uint64_t> page;
  if (Error e = ReadNumber("VESK_ENTERPRISE_SERVICE_COUNT", page, kLargestEnterprisePage)) return e;
  // The cast keeps the value, which is at most kLargestEnterprisePage.
  if (page) d.enterprise_service_count = static_cast<int>(*page);
  std::optional<std::uint64_t> answer_bytes, timeout;
  if (Error e = ReadLimit("VESK_MAX_REMOTE_ANSWER_BYTES", answer_bytes)) return e;
  if (answer_bytes) d.max_remote_answer_bytes = *answer_bytes;
  if (Error e = ReadNumber("VESK_REMOTE_CALL_TIMEOUT", timeout, kLongestRemoteCallTimeoutSeconds)) return e;
  if (timeout) d.remote_call_timeout = std::chrono::seconds(*timeout);
  return d;
}

const Deployment& CurrentDeployment() {
  static const Deployment d = [] {
    Result<Deployment> r = DeploymentFromEnv();
    // One bad variable discards them all: every field takes its default, even those whose
    // variables passed.
    return r.ok() ? r.value() : Deployment{};
  }();
  return d;
}

}  // namespace vesk::config
