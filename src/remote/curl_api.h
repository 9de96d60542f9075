// The libcurl functions this library calls, through a table filled at the
// first call to the remote service. On Linux libcurl is loaded only then:
// linking it would load it and the thirty-odd libraries it needs (TLS,
// Kerberos, LDAP, ...) at every start, binding all their symbols, which
// costs more than all the rest of a restart, and most starts call no remote
// service. The Windows build links its own static libcurl and fills the
// table from it.
#pragma once

#include <curl/curl.h>

#include "base/error.h"

namespace vesk::remote::detail {

#define VESK_CURL_FUNCTIONS(X)                                                                       \
  X(global_init) X(easy_init) X(easy_cleanup) X(easy_reset) X(easy_setopt) X(easy_getinfo) X(easy_perform) \
  X(easy_strerror) X(share_init) X(share_setopt) X(slist_append) X(slist_free_all)

// curl_easy_init is easy_init, and so on.
struct CurlApi {
#define VESK_CURL_FIELD(name) decltype(&curl_##name) name = nullptr;
  VESK_CURL_FUNCTIONS(VESK_CURL_FIELD)
#undef VESK_CURL_FIELD
};

// The table, with curl's global state set up; loaded once for the process.
// The error, the same at every call, names what could not be loaded.
Result<const CurlApi*> Curl();

// Fills every entry of `api` from libcurl: the platform's part of Curl().
Error LoadCurl(CurlApi& api);

}  // namespace vesk::remote::detail
