#pragma once
// Ctrl+Alt+Del pressed on a session's display, as the session's user would press it.
#include "sessions.h"

namespace varno::service {

// Presses and releases Ctrl+Alt+Delete through XTest in a short-lived process that runs as the session's user
// with the session's display and authority; true when that process finished the presses.
[[nodiscard]] bool press_ctrl_alt_del(const SessionInfo& session);

}  // namespace varno::service
