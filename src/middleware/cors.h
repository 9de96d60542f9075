// The cross-origin layer: answers browser preflights and marks every
// response readable from any origin.
#pragma once

#include "httpserver/server.h"

namespace vesk::middleware {

// Preflights (OPTIONS) are answered 204 here and go no further.
http::Middleware CORS();

}  // namespace vesk::middleware
