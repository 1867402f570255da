#pragma once
// The signed-in user's desktop session: how long nobody has touched it, and locking it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace varno::platform {

// Time since the last keyboard or mouse input on the display (an empty name: $DISPLAY); none when the display
// cannot be asked.
[[nodiscard]] std::optional<std::chrono::milliseconds> time_since_last_input(const std::string& display_name = {});

enum class SessionLockError : std::uint8_t {
  CannotAsk,  // the session manager's command could not be started or waited for
  Refused,    // the command ran and did not succeed
};

[[nodiscard]] constexpr std::string_view text(SessionLockError error) noexcept {
  switch (error) {
    case SessionLockError::CannotAsk: return "the session manager cannot be asked";
    case SessionLockError::Refused: return "the session manager refused";
  }
  return "the session manager cannot be asked";
}

// Locks the session this process runs in through the session manager's command (`program lock-session`); why
// when it could not be started or did not succeed.
[[nodiscard]] std::expected<void, SessionLockError> lock_this_session(const std::string& program = "loginctl");

}  // namespace varno::platform
