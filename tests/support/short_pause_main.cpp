// vesk-test-short-pause DIR: prepares DIR/settings.db with a worker pause of
// one second, for a service that a script starts in DIR (the browser
// walk-through).
#include <cstdio>
#include <string>

#include "support/short_pause.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vesk-test-short-pause DIR\n", stderr);
    return 2;
  }
  if (vesk::Error err = vesk::testing::StoreShortPause(std::string(argv[1]) + "/settings.db")) {
    std::fprintf(stderr, "vesk-test-short-pause: %s\n", err.Text().c_str());
    return 1;
  }
  return 0;
}
