#pragma once
// Whether the service takes one more connection: at most a fixed number at once, of those at most a share per
// user other than root, and a few places that only root may take, so that users together can never fill all
// of them.
#include <sys/types.h>

#include <span>

#include "daemon/service_settings.h"

namespace varno::service::inline daemon {

// `held` lists the user of each connection being served.
[[nodiscard]] bool has_room_for(std::span<const uid_t> held, uid_t user, const ServiceSettings& settings);

}  // namespace varno::service::daemon
