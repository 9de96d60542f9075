// The one orderly stop of the Windows process, whoever asks for it: the
// console (Ctrl+C, Ctrl+Break, its window closed, a logoff or shutdown) or
// the Service Control Manager (stop, shutdown, preshutdown). Defined with the
// console's handler in signals_windows.cpp.
#pragma once

namespace vesk::app {

// Runs the on_stop given to StartSignalWatcher, once however many ask (a
// second asker waits until it is done), and flushes what standard error and
// the files buffer. The caller then ends the process.
void StopInOrder();

}  // namespace vesk::app
