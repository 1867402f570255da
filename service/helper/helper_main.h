#pragma once
// The capture helper: the service program started a second time, as the session's user on the session's
// display. It opens its two sockets, waits for the core to connect to both, captures and encodes the screen onto
// the frames socket and applies the commands it reads until the commands stream ends.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "varno/platform/local_pipes.h"

namespace varno::service::inline helper {

// 32 characters, each 0-9, A-F or a-f.
[[nodiscard]] bool is_helper_token(std::string_view text) noexcept;

// A user id in decimal: digits only, no sign or leading zero, below 2^32 − 1.
[[nodiscard]] std::optional<uid_t> parse_user_id(std::string_view text) noexcept;

struct HelperSetup {
  platform::PipePlaces places;  // the helper folder, and the service's socket for Ctrl+Alt+Del
  std::string display;          // the X display to capture and inject into (empty: DISPLAY)
  std::chrono::milliseconds watchdog{10'000};
};

// Success when the commands stream ended or a command was malformed; a failure when the arguments, the folder,
// a socket or the capture start failed. Nobody connecting to both sockets in time ends the process with 1.
[[nodiscard]] std::expected<void, std::string> helper_main(std::string_view token,
                                                           std::optional<std::string_view> user,
                                                           const HelperSetup& setup);

// The setup of a helper started by the service: the environment the service gave it.
[[nodiscard]] HelperSetup helper_setup_from_environment();

}  // namespace varno::service::helper
