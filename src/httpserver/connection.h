// Serving one accepted connection on the calling thread.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <map>
#include <string>

#include "httpserver/body_budget.h"
#include "httpserver/server.h"

namespace vesk::http {

struct ConnectionContext {
  const Handler& root;  // the middlewares around ReadingBody(router)
  std::chrono::milliseconds timeout;
  BodyBudget& budget;
  Observer* observer;  // nullptr: none
};

// Reads requests and writes answers until the client closes, asks to close,
// sends something that cannot be served, or stays silent past the timeout.
// Leaves the socket open (the caller owns and closes it), so the caller can
// keep its registry of open sockets consistent.
void ServeConnection(boost::asio::ip::tcp::socket& socket, const ConnectionContext& context);

// The innermost layer, inside every middleware: reads the request's body,
// then calls next. When the body cannot be had (larger than allowed, no room
// in the budget, malformed) it answers the request itself and next is not
// called; when the client is gone nobody is answered.
Handler ReadingBody(Handler next);

// WebSocket routes by their exact path.
using WebSocketRoutes = std::map<std::string, WebSocketRoute, std::less<>>;

// Inside every middleware, outside ReadingBody: a request that asks for a
// WebSocket upgrade on one of the routes is not passed on; the connection
// serves it over WebSocket once the middlewares return. The routes must
// outlive the handler.
Handler Upgrading(const WebSocketRoutes& routes, Handler next);

}  // namespace vesk::http
