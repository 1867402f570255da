#pragma once
// Locking the session after the computer signed its user in by itself, so that unattended entry never leaves an
// open desktop for whoever walks up to the screen.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "varno/platform/user_session.h"

namespace varno::system {

// The numbers cross the call layer.
enum class LockOutcome : std::uint8_t {
  notStartedAtSignIn = 0,
  notSignedInByItself = 1,
  someoneHere = 2,
  noService = 3,
  locked = 4,
  failed = 5,
};

// The argument that the autostart entry passes.
inline constexpr std::string_view started_at_sign_in = "--started-at-sign-in";

// Input within this time means someone is at the computer.
inline constexpr std::chrono::milliseconds idle_threshold{10'000};

struct SignInLockFacilities {
  std::function<bool()> signed_in_by_itself;
  // Whether this computer lets the account's devices in without approval.
  std::function<bool()> entering_without_approval;
  std::function<std::optional<std::chrono::milliseconds>()> time_since_last_input;
  std::function<std::expected<void, platform::SessionLockError>()> lock_session;
};

// The display manager's settings under "/", the X display's idle time and logind's lock; the unattended store's
// state comes from the caller.
[[nodiscard]] SignInLockFacilities system_sign_in_lock(std::function<bool()> entering_without_approval);

// This process's command-line arguments.
[[nodiscard]] std::vector<std::string> own_arguments();

// The first that applies: not started at sign-in; not signed in by itself; input less than 10 s ago while entering
// without approval is off; otherwise the session is locked (locked, or failed when the lock did not take). While
// entering without approval is on, recent input never spares the lock: a key pressed at sign-in, or an input
// device that reports activity, must not leave the desktop open to whoever is there. An idle time that cannot be
// read does not stop the lock.
[[nodiscard]] LockOutcome lock_after_automatic_sign_in(std::span<const std::string> arguments,
                                                       const SignInLockFacilities& facilities);

}  // namespace varno::system
