#pragma once
// The failure the UI is told for a failure of the session code.
#include "api_types.h"
#include "session/session_error.h"

namespace varno::own_devices {

[[nodiscard]] api::ShareFailure share_failure_of(const session::SessionError& error);

}  // namespace varno::own_devices
