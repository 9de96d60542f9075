// Socket calls the server makes beside Asio, as each system spells them:
// waiting for one socket to be ready, dropping input, shutting a socket.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#endif

namespace vesk::http::detail {

#ifdef _WIN32
inline int PollOne(pollfd& p, int ms) { return WSAPoll(&p, 1, ms); }
inline int PollError() { return WSAGetLastError(); }
constexpr int kInterrupted = WSAEINTR;
// Windows copies input it is asked to drop: the caller's buffer is scratch.
constexpr int kDropInput = 0;
constexpr int kShutBoth = SD_BOTH;
#else
inline int PollOne(pollfd& p, int ms) { return ::poll(&p, 1, ms); }
inline int PollError() { return errno; }
constexpr int kInterrupted = EINTR;
// Linux drops TCP input without copying it.
constexpr int kDropInput = MSG_TRUNC;
constexpr int kShutBoth = SHUT_RDWR;
#endif

}  // namespace vesk::http::detail
