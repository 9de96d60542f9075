// The stop signals: an interrupt or a termination closes what is open and
// ends the process with status 1, cutting off requests and workers.
#pragma once

#include <functional>

namespace vesk::app {

// Blocks SIGINT and SIGTERM in the calling thread, so that every thread
// started afterwards leaves them to the watcher; ignores SIGPIPE (a client
// that goes away must not end the process).
void BlockStopSignals();

// Starts the watcher thread: on the first stop signal it runs on_stop and
// ends the process with status 1.
void StartSignalWatcher(std::function<void()> on_stop);

}  // namespace vesk::app
