#include "varno/platform/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "varno/platform/file_replace.h"
#include "varno/platform/xdg_places.h"

namespace varno::platform {
namespace {

// One argument of an Exec line: in double quotes, with the characters that are special inside them escaped,
// "%" doubled for the field codes, then the backslashes escaped once more for the entry's string rules.
std::string quoted_argument(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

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
  const std::string path = program.string();
  if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return false;
  const std::string entry = "[Desktop Entry]\nType=Application\nName=VarNo\nExec=" + quoted_argument(path) +
                            " --started-at-sign-in\nTerminal=false\nNoDisplay=true\n";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  return replace_file(folder / autostart_file_name, wire::as_bytes(entry), 0644);
}

bool remove_autostart_entry(const std::filesystem::path& folder) {
  return ::unlink((folder / autostart_file_name).c_str()) == 0 || errno == ENOENT;
}

}  // namespace varno::platform
