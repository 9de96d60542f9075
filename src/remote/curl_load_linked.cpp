/*
 * Fills the table straight from the statically linked libcurl, so loading never fails.
 */
#include "remote/curl_api.h"

namespace vesk::remote::detail {

Error LoadCurl(CurlApi& api) {
#define VESK_CURL_DIRECT(name) api.name = &curl_##name;
  VESK_CURL_FUNCTIONS(VESK_CURL_DIRECT)
#undef VESK_CURL_DIRECT
  return Error();
}

}  // namespace vesk::remote::detail
