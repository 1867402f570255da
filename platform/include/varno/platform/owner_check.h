#pragma once
// Whether the person at this computer is the user it runs as, confirmed by the system before something only the
// owner may allow. On Linux polkit authenticates the active user for an action of the program's own, with the
// desktop's authentication agent asking for the password.
#include <cstdint>
#include <string_view>

namespace varno::platform {

enum class OwnerCheck : std::uint8_t { passed, failed, notSetUp };

// The action the owner is asked to allow; its polkit policy file is installed with the service.
inline constexpr std::string_view owner_action = "example.varno.allow-unattended";

// Asks polkit on the system bus (DBUS_SYSTEM_BUS_ADDRESS where set) whether this process may take `action`,
// letting it ask the user; blocks until the user has answered. `passed` when authorised; `failed` when the user
// dismissed the question or was refused; `notSetUp` when nothing could ask: no system bus, no polkit, an action
// polkit does not know, or no authentication agent on this desktop.
[[nodiscard]] OwnerCheck confirm_owner(std::string_view action);

}  // namespace varno::platform
