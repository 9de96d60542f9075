// The status line callers log, whatever the peer put on it.
#include "remote/status_line.h"

#include <gtest/gtest.h>

namespace vesk::remote {
namespace {

TEST(StatusLine, TheStandardPhraseStandsInWhenThePeerSendsNone) {
  const struct {
    const char* received;
    const char* shown;
  } cases[] = {
      {"HTTP/2 503 \r\n", "503 Service Unavailable"},  // how curl hands over an HTTP/2 status
      {"HTTP/2 503\r\n", "503 Service Unavailable"},
      {"HTTP/1.1 502 \r\n", "502 Bad Gateway"},
      {"HTTP/1.0 204\n", "204 No Content"},
      {"HTTP/1.1 500 Internal Server Error\r\n", "500 Internal Server Error"},
      {"HTTP/1.1 503 Busy, try later\r\n", "503 Busy, try later"},  // the peer's own phrase is kept
      {"HTTP/2 599 \r\n", "599"},                                 // no standard phrase: the code alone
      {"HTTP/1.1 abc\r\n", "abc"},
      {"HTTP/1.1\r\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusLine(c.received), c.shown) << c.received;
}

}  // namespace
}  // namespace vesk::remote
