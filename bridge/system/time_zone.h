#pragma once
// The computer's time-zone name, sent with the device's details.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varno::system {

// From TZ, etc/timezone or etc/localtime under `root`; "UTC" when none of them names a zone.
[[nodiscard]] std::string device_time_zone(const std::filesystem::path& root, std::optional<std::string_view> tz);

// The same for this process: its TZ variable and the files under "/".
[[nodiscard]] std::string device_time_zone();

}  // namespace varno::system
