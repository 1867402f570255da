#pragma once
// Settings of this computer that the set-up screens and the sign-in lock read: the display manager's automatic
// sign-in, the session manager's sleep on idle and the time zone. Every reader takes the file system's root, so
// tests read fixture trees.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varno::platform {

// The name of this process's user, from the user database.
[[nodiscard]] std::optional<std::string> current_user_name();

// True when the display manager in use (gdm3, lightdm or sddm; each of them when the default display manager is
// not named) is set to sign `user` in by itself.
[[nodiscard]] bool automatic_sign_in_configured(const std::filesystem::path& root, std::string_view user);

enum class IdleSleep { never, sleeps, unknown };

// What the session manager (logind) does when the computer stays idle: `never` when it neither sleeps nor powers
// off, `unknown` when none of its configuration can be read.
[[nodiscard]] IdleSleep idle_sleep(const std::filesystem::path& root);

// The time zone's name ("Europe/Berlin"): from `tz` (the TZ variable, none when unset), then etc/timezone, then
// the target of etc/localtime; none when none of them names one.
[[nodiscard]] std::optional<std::string> time_zone_name(const std::filesystem::path& root,
                                                        std::optional<std::string_view> tz);

}  // namespace varno::platform
