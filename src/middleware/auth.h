// The admin-key check in front of every route.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "httpserver/server.h"

namespace vesk::middleware {

// Stateless holder of the authentication layer.
struct GoMiddleware {
  // The key is looked up at each request (it is set once at start-up).
  std::function<const std::string&()> admin_key;
  // Paths that GET and HEAD may fetch without the key: the console's static
  // files, which hold no data and no secret.
  std::set<std::string, std::less<>> public_paths = {};

  // Lets a request through when its first "Authorization" value equals the
  // admin key byte for byte, when its path is exactly "/ws" (the live log
  // checks the key itself), or when it is a GET or HEAD of a public path;
  // otherwise answers 403 "unauthorized: wrong admin key".
  http::Handler AUTH(http::Handler next) const;
};

// Equal bytes, compared in time that does not depend on where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace vesk::middleware
