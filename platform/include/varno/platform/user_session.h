#pragma once
// The signed-in user's desktop session: how long nobody has touched it, and locking it.
#include <chrono>
#include <expected>
#include <optional>
#include <string>

namespace varno::platform {

// Time since the last keyboard or mouse input on the display (an empty name: $DISPLAY); none when the display
// cannot be asked.
[[nodiscard]] std::optional<std::chrono::milliseconds> time_since_last_input(const std::string& display_name = {});

// Locks the session this process runs in through the session manager's command (`program lock-session`); the
// reason when it could not be started or did not succeed.
[[nodiscard]] std::expected<void, std::string> lock_this_session(const std::string& program = "loginctl");

}  // namespace varno::platform
