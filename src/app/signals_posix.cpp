/*
 * Implements the POSIX stop signals. The stop set is blocked in the calling thread and inherited
 * by every thread started afterwards, while one detached watcher takes the signals synchronously
 * through sigwait.
 */
#include "app/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace vesk::app {
namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockStopSignals() {
  sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void StartSignalWatcher(std::function<void()> on_stop) {
  std::thread([on_stop = std::move(on_stop)] {
    sigset_t set = StopSet();
    int sig = 0;
    // A failing sigwait is simply retried until it reports a signal.
    while (sigwait(&set, &sig) != 0) {
    }
    on_stop();
    std::fflush(nullptr);
    // _exit skips static destructors and atexit handlers, which is why the streams are flushed by
    // hand just before.
    _exit(1);
  }).detach();
}

}  // namespace vesk::app
