#include "app/service_manager.h"
#include "app/windows/status.h"

namespace vesk::app {

// A console program runs under no service manager: nothing to tell.
void NotifyReady() {
  if (ServiceStatus* s = ServiceStatus::Current()) s->Running();
}

void NotifyStopping() {
  if (ServiceStatus* s = ServiceStatus::Current()) s->StopPending();
}

}  // namespace vesk::app
