// Serving one accepted connection on the calling thread.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>

#include "httpserver/server.h"

namespace vesk::http {

// Reads requests and writes answers until the client closes, asks to close,
// sends something that cannot be served, or stays silent past the timeout.
// Leaves the socket open (the caller owns and closes it), so the caller can
// keep its registry of open sockets consistent.
void ServeConnection(boost::asio::ip::tcp::socket& socket, const Handler& root,
                     std::chrono::milliseconds timeout);

}  // namespace vesk::http
