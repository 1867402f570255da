#pragma once
// Installing and removing the service as a systemd unit, with the Ctrl+Alt+Del policy: installing sets its bit 0
// and keeps the value it had; removing puts that value back (or removes the policy when there was none). Every
// install, also one over an installed service, gives polkit the action of the owner check, which the main program
// asks for before it lets this computer be entered without approval; removing takes it away.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/service_settings.h"

namespace varno::service::inline daemon {

inline constexpr const char* unit_name = "VarNoService.service";

// Runs systemctl with these arguments; true when it succeeded.
using Systemctl = std::function<bool(const std::vector<std::string>& arguments)>;

// The unit's text for this program; none when the path cannot stand in a unit file.
[[nodiscard]] std::optional<std::string> unit_text(const std::string& program);

// polkit's description of the owner check: only the active session's user, with their own password, each time.
[[nodiscard]] std::string owner_action_text();

// Exit codes: 0 success, 1 failure.
[[nodiscard]] int install_service(const ServiceSettings& settings, const Systemctl& systemctl);
[[nodiscard]] int uninstall_service(const ServiceSettings& settings, const Systemctl& systemctl);

// The machine's systemctl.
[[nodiscard]] bool run_systemctl(const std::vector<std::string>& arguments);

}  // namespace varno::service::daemon
