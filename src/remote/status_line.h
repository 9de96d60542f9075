// The status line of an answer as callers show it: "503 Service
// Unavailable". HTTP/2 has no reason phrase, and HTTP/1.1 allows an empty
// one; the standard phrase of the code stands in for it, so that a logged
// status never ends in a blank.
#pragma once

#include <string>
#include <string_view>

namespace vesk::remote {

// The standard reason phrase of an HTTP status code; "" for a code without one.
std::string_view ReasonPhrase(int code);

// From a received status line ("HTTP/1.1 503 Service Unavailable\r\n",
// "HTTP/2 503 \r\n"): the code and the peer's reason phrase, or the standard
// one when the peer sent none; the code alone when there is neither.
std::string StatusLine(std::string_view received);

}  // namespace vesk::remote
