// What the Service Control Manager does when the service ends without
// reporting that it stopped (a fatal error, a crash): it starts it again
// after 5 s, as systemd's Restart=always with RestartSec=5s does, counting
// failures anew after a day. A start refused for its configuration reports
// that it stopped, and so is not restarted (unless an administrator asked
// for that with sc failureflag, which stays as it is). The installer cannot
// set these, so the service sets them itself at each start, which also
// covers a service registered by hand.
#pragma once

#include <string>

#include "base/error.h"

namespace vesk::app {

Error SetRestartOnFailure(const std::wstring& service);

}  // namespace vesk::app
