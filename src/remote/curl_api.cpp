/*
 * Loads the libcurl table and sets up curl's global state once per process, caching the pointer or
 * the failure for every later call.
 */
#include "remote/curl_api.h"

namespace vesk::remote::detail {

Result<const CurlApi*> Curl() {
  static const Result<const CurlApi*> loaded = []() -> Result<const CurlApi*> {
    static CurlApi api;
    if (Error err = LoadCurl(api)) return err;
    api.global_init(CURL_GLOBAL_DEFAULT);
    return &api;
  }();
  return loaded;
}

}  // namespace vesk::remote::detail
