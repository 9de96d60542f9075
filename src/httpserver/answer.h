// The server's own answers (no route, wrong method, failed handler, bad
// input): a JSON object with one "message" key, ending with a line break.
#pragma once

#include <string_view>

#include "httpserver/server.h"

namespace vesk::http {

// Turns res into the answer; headers already set (by middlewares) stay.
void Answer(Response& res, int status, std::string_view message);

}  // namespace vesk::http
