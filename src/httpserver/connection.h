// Serving one accepted connection on the calling thread.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>

#include "httpserver/body_budget.h"
#include "httpserver/server.h"

namespace vesk::http {

struct ConnectionContext {
  const Handler& root;  // the middlewares around ReadingBody(router)
  std::chrono::milliseconds timeout;
  BodyBudget& budget;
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

}  // namespace vesk::http
