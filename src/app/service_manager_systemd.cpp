#include <systemd/sd-daemon.h>

#include "app/service_manager.h"

namespace vesk::app {

// sd_notify does nothing when NOTIFY_SOCKET is unset, and a failure to tell
// systemd is no reason to stop serving.
void NotifyReady() { sd_notify(0, "READY=1"); }
void NotifyStopping() { sd_notify(0, "STOPPING=1"); }

}  // namespace vesk::app
