#include "varno/platform/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "varno/platform/desktop_entry.h"
#include "varno/platform/xdg_places.h"

namespace varno::platform {

std::optional<std::filesystem::path> autostart_folder() {
  auto config = xdg_config_home();
  if (!config) return std::nullopt;
  return *config / "autostart";
}

std::optional<std::filesystem::path> own_program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return path;
}

bool write_autostart_entry(const std::filesystem::path& folder, const std::filesystem::path& program) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  return write_desktop_entry(folder / autostart_file_name,
                             {.program = program, .arguments = "--started-at-sign-in", .extra_lines = {}});
}

bool remove_autostart_entry(const std::filesystem::path& folder) {
  return ::unlink((folder / autostart_file_name).c_str()) == 0 || errno == ENOENT;
}

}  // namespace varno::platform
