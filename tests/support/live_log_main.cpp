// vesk-test-live-log PORT KEY TEXT: opens the service's live log on
// 127.0.0.1:PORT with the admin key, prints the messages as they come (the
// recent history first), and ends with status 0 at the first that holds
// TEXT, or with status 1 when the log ends or stays silent for 60 s. For
// scripts that watch a service they started (the Windows walk).
#include <chrono>
#include <charconv>
#include <cstdio>
#include <string>

#include "support/ws_client.h"

int main(int argc, char** argv) {
  int port = 0;
  if (argc != 4 || std::from_chars(argv[1], argv[1] + std::char_traits<char>::length(argv[1]), port).ec != std::errc()) {
    std::fputs("usage: vesk-test-live-log PORT KEY TEXT\n", stderr);
    return 2;
  }
  vesk::http::testing::WsClient client(static_cast<uint16_t>(port), "/ws");
  if (client.status() != 101 || !client.SendText(argv[2])) {
    std::fprintf(stderr, "vesk-test-live-log: not upgraded (status %d)\n", client.status());
    return 1;
  }
  const std::string text = argv[3];
  while (auto m = client.Read(std::chrono::seconds(60))) {
    if (m->close) break;
    std::fputs((m->text + "\n").c_str(), stdout);
    std::fflush(stdout);
    if (m->text.find(text) != std::string::npos) return 0;
  }
  std::fputs("vesk-test-live-log: the log ended before the text came\n", stderr);
  return 1;
}
