#include "app/service_manager.h"

namespace vesk::app {

// The console program runs under no service manager.
void NotifyReady() {}
void NotifyStopping() {}

}  // namespace vesk::app
