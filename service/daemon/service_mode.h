#pragma once
// The service as systemd runs it: readiness reported to the service manager, the relaunch after an update, then
// the socket served until a stop signal.
#include "daemon/service_settings.h"

namespace varno::service::inline daemon {

// 1 when not started by the service manager (as from a console) or when readiness cannot be reported; 0 after a
// stop.
[[nodiscard]] int run_service(ServiceSettings settings);

}  // namespace varno::service::daemon
