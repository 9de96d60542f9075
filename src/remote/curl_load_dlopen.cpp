#include <dlfcn.h>

#include <string>

#include "remote/curl_api.h"

namespace vesk::remote::detail {
namespace {

// The name of libcurl's ABI 4 (the OpenSSL build on Debian: package libcurl4).
constexpr const char* kLibrary = "libcurl.so.4";

template <class Fn>
bool Bind(void* library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  return fn != nullptr;
}

}  // namespace

Error LoadCurl(CurlApi& api) {
  // Loaded for good: handles and the connection pool live until the end.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Error::New(std::string("libcurl cannot be loaded: ") + dlerror());
#define VESK_CURL_BIND(name) \
  if (!Bind(library, "curl_" #name, api.name)) return Error::New(std::string(kLibrary) + " lacks curl_" #name);
  VESK_CURL_FUNCTIONS(VESK_CURL_BIND)
#undef VESK_CURL_BIND
  return Error();
}

}  // namespace vesk::remote::detail
