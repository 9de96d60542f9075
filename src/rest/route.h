// Registers a handler's member functions as routes.
#pragma once

#include <memory>
#include <string>

#include "httpserver/server.h"

namespace vesk::rest {

// The lambda captures the shared_ptr, so the handler object lives as long as the server keeps the
// route; each request calls the const member op on it.
template <class H>
void Route(http::Server& server, std::string method, std::string pattern, std::shared_ptr<const H> h,
           void (H::*op)(http::Request&, http::Response&) const) {
  server.Handle(std::move(method), std::move(pattern),
                [h = std::move(h), op](http::Request& req, http::Response& res) { ((*h).*op)(req, res); });
}

}  // namespace vesk::rest
