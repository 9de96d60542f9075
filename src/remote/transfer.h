// One POST with an easy handle, and the settings and limits both call forms
// share. Internal to the remote library.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "remote/client.h"

namespace vesk::remote::detail {

// The headers a form adds or removes; "Expect:" is always removed.
enum class Form { kReference, kApplication };

// Sets up `curl` for the call (its earlier options reset, its open
// connections kept), binds it to `share` when given, performs the call and
// reads the answer. A null `curl` (libcurl not loaded) fails the call.
Result<Answer> Perform(CURL* curl, CURLSH* share, Form form, const std::string& url, std::string_view body,
                       const Options& options);

// Runs `call`, the post of `body` to `url`, and tells the installed observer
// (Observe) how it went.
Result<Answer> Observed(const std::string& url, std::string_view body, const std::function<Result<Answer>()>& call);

}  // namespace vesk::remote::detail
