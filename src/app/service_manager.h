// Tells a service manager (systemd with Type=notify, Windows' Service Control
// Manager) what the service is doing. Outside one, nothing happens.
#pragma once

namespace vesk::app {

// The service listens: start-up is over.
void NotifyReady();
// The service has begun to stop.
void NotifyStopping();

}  // namespace vesk::app
