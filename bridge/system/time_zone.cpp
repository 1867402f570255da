#include "system/time_zone.h"

#include <cstdlib>

#include "varno/platform/system_settings.h"

namespace varno::system {

std::string device_time_zone(const std::filesystem::path& root, std::optional<std::string_view> tz) {
  return platform::time_zone_name(root, tz).value_or("UTC");
}

std::string device_time_zone() {
  const char* tz = std::getenv("TZ");
  return device_time_zone("/", tz ? std::optional<std::string_view>(tz) : std::nullopt);
}

}  // namespace varno::system
