// Serving a connection upgraded to WebSocket on a registered path.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>

#include "httpserver/server.h"

namespace vesk::http {

using UpgradeRequest = boost::beast::http::request<boost::beast::http::empty_body>;

// Answers the upgrade and serves the client as the route says until either
// side closes or the socket is shut down, returning only then. On Linux it
// runs on the calling thread over a duplicate of the socket's descriptor, so
// the socket stays the caller's to close; on Windows it runs on the
// server's context (where the socket's completions go), which takes the
// socket and closes it.
void ServeWebSocket(boost::asio::ip::tcp::socket& socket, const UpgradeRequest& upgrade, const WebSocketRoute& route);

}  // namespace vesk::http
