#pragma once
// Ctrl+Alt+Del pressed on a session's display, as the session's user would press it.
#include <string>

#include "daemon/sessions.h"

namespace varno::service::inline daemon {

// The service program's argument that makes it press the keys (press_keys_on_display).
inline constexpr const char* ctrl_alt_del_argument = "--ctrl-alt-del";

// Presses and releases Ctrl+Alt+Delete through XTest in a short-lived process: the program (the service's own)
// started afresh as the session's user, with that user's groups alone and the session's display and authority;
// true when that process finished the presses.
[[nodiscard]] bool press_ctrl_alt_del(const SessionInfo& session, const std::string& program);

// The pressing process's own work, on the display that DISPLAY and XAUTHORITY name; true when done.
[[nodiscard]] bool press_keys_on_display();

}  // namespace varno::service::daemon
