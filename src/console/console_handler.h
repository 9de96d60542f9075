// Serves the operator console: the static files under "/console/", which
// answer without the admin key since they hold no data and no secret. The
// page itself sends the key with every data call.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "httpserver/server.h"

namespace vesk::console {

// GET and HEAD of "/" and "/console" (both sent on to "/console/"),
// "/console/" (the index page) and "/console/:file".
void NewConsoleHandler(http::Server& server);

// Every path the routes above serve, for the admin-key layer to let through.
std::set<std::string, std::less<>> PublicPaths();

}  // namespace vesk::console
