#include "app/host.h"
#include "app/process.h"

namespace vesk::app {

// systemd runs a service as a console program: nothing to tell apart.
int Run(int argc, char** argv, Body serve) { return serve(Arguments(argc, argv)); }

}  // namespace vesk::app
