#include "daemon/mount_table.h"

#include <sys/sysmacros.h>

#include <charconv>
#include <sstream>

namespace varno::service::inline daemon {
namespace {

std::optional<unsigned> parse_decimal(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "major:minor" in decimal.
std::optional<dev_t> parse_device(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major = parse_decimal(text.substr(0, colon));
  const auto minor = parse_decimal(text.substr(colon + 1));
  if (!major || !minor) return std::nullopt;
  return makedev(*major, *minor);
}

// The kernel writes a blank, tab, line break or backslash of a path as a backslash and three octal digits.
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool octal = text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
                       text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7';
    if (!octal) {
      out += text[i];
      continue;
    }
    out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
    i += 3;
  }
  return out;
}

bool has_option(std::string_view options, std::string_view option) {
  while (!options.empty()) {
    const auto comma = options.find(',');
    if (options.substr(0, comma) == option) return true;
    if (comma == std::string_view::npos) break;
    options.remove_prefix(comma + 1);
  }
  return false;
}

bool under(std::string_view path, std::string_view folder) {
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

bool served_by_a_program(const Mount& mount) {
  return mount.type == "fuse" || mount.type == "fuseblk" || mount.type.starts_with("fuse.");
}

bool made_for_a_user(const Mount& mount) {
  return has_option(mount.options, "nosuid") || under(mount.mount_point, "/media") ||
         under(mount.mount_point, "/run/media");
}

}  // namespace

std::optional<std::vector<Mount>> parse_mount_table(std::string_view mountinfo) {
  std::istringstream in{std::string(mountinfo)};
  std::vector<Mount> mounts;
  for (std::string line; std::getline(in, line);) {
    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point, options, field;
    if (!(fields >> id >> parent >> device >> root >> mount_point >> options)) return std::nullopt;
    while (fields >> field && field != "-") {
    }
    std::string type;
    if (field != "-" || !(fields >> type)) return std::nullopt;
    const auto number = parse_device(device);
    if (!number) return std::nullopt;
    mounts.push_back({.device = *number, .mount_point = unescaped(mount_point), .options = options, .type = type});
  }
  return mounts;
}

bool system_file_system(dev_t device, std::span<const Mount> mounts) {
  bool own = false;
  for (const auto& mount : mounts) {
    if (mount.device != device) continue;
    if (served_by_a_program(mount)) return false;
    if (!made_for_a_user(mount)) own = true;
  }
  return own;
}

}  // namespace varno::service::daemon
