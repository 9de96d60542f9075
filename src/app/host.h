// How the process is run. A user, a script or systemd start it as a console
// program; Windows' Service Control Manager starts it as a service, which
// talks to the SCM and prepares its own surroundings (app/windows/). Either
// way the same body runs: it takes the options and serves until it is
// stopped, returning only the exit status of a start it refuses.
#pragma once

#include <string>
#include <vector>

namespace vesk::app {

using Body = int (*)(const std::vector<std::string>& options);

// Runs `serve` as this process is run; the process's exit status.
int Run(int argc, char** argv, Body serve);

}  // namespace vesk::app
