#include "varno/platform/system_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "key_file.h"

namespace varno::platform {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::optional<std::string> first_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.back())) line.pop_back();
  line.erase(line.begin(), std::ranges::find_if_not(line, blank));
  return line;
}

// gdm reads its settings as GLib key files, whose booleans are "true" and "1".
bool gdm_signs_in(const fs::path& root, std::string_view user) {
  const auto files = configuration_files(root, {"/etc/gdm3/daemon.conf", "/etc/gdm3/custom.conf",
                                                "/etc/gdm/custom.conf"});
  const auto enabled = last_value(files, {"daemon"}, "AutomaticLoginEnable");
  const auto name = last_value(files, {"daemon"}, "AutomaticLogin");
  return enabled && (*enabled == "true" || *enabled == "1") && name == user;
}

bool lightdm_signs_in(const fs::path& root, std::string_view user) {
  const auto files = configuration_files(
      root, {"/usr/share/lightdm/lightdm.conf.d", "/etc/xdg/lightdm/lightdm.conf.d", "/etc/lightdm/lightdm.conf.d",
             "/etc/lightdm/lightdm.conf"});
  return last_value(files, {"Seat:*", "Seat:seat0", "SeatDefaults"}, "autologin-user") == user;
}

bool sddm_signs_in(const fs::path& root, std::string_view user) {
  const auto files = configuration_files(root, {"/usr/lib/sddm/sddm.conf.d", "/etc/sddm.conf.d", "/etc/sddm.conf"});
  return last_value(files, {"Autologin"}, "User") == user;
}

// A zone name from a path into the zone database ("/usr/share/zoneinfo/posix/Europe/Berlin" gives
// "Europe/Berlin"); none when the path does not lead into it.
std::optional<std::string> zone_of_path(std::string_view path) {
  const std::string_view marker = "zoneinfo/";
  const auto at = path.rfind(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view name = path.substr(at + marker.size());
  for (std::string_view prefix : {"posix/", "right/"}) {
    if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  }
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

}  // namespace

std::optional<std::string> current_user_name() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_name);
}

bool automatic_sign_in_configured(const fs::path& root, std::string_view user) {
  if (user.empty()) return false;
  // Debian names the display manager that starts at boot; only its settings count then.
  std::string manager;
  if (auto named = first_line(root / "etc/X11/default-display-manager")) manager = fs::path(*named).filename();
  const bool any = manager.empty();
  return ((any || manager == "gdm3" || manager == "gdm") && gdm_signs_in(root, user)) ||
         ((any || manager == "lightdm") && lightdm_signs_in(root, user)) ||
         ((any || manager == "sddm") && sddm_signs_in(root, user));
}

IdleSleep idle_sleep(const fs::path& root) {
  const auto files = configuration_files(
      root, {"/usr/lib/systemd/logind.conf", "/etc/systemd/logind.conf", "/usr/lib/systemd/logind.conf.d",
             "/etc/systemd/logind.conf.d", "/run/systemd/logind.conf.d"});
  if (files.empty()) return IdleSleep::unknown;
  // logind does nothing on idle unless told; locking leaves the computer reachable.
  const std::string action = lower(last_value(files, {"Login"}, "IdleAction").value_or("ignore"));
  return action == "ignore" || action == "lock" ? IdleSleep::never : IdleSleep::sleeps;
}

std::optional<std::string> time_zone_name(const fs::path& root, std::optional<std::string_view> tz) {
  if (tz && !tz->empty()) {
    std::string_view value = *tz;
    if (value.front() == ':') value.remove_prefix(1);
    if (!value.empty() && value.front() == '/') {
      if (auto zone = zone_of_path(value)) return zone;
    } else if (!value.empty()) {
      return std::string(value);
    }
  }
  if (auto named = first_line(root / "etc/timezone"); named && !named->empty()) return named;
  std::error_code ec;
  const auto target = fs::read_symlink(root / "etc/localtime", ec);
  if (!ec) return zone_of_path(target.string());
  return std::nullopt;
}

}  // namespace varno::platform
