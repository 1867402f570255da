#include "install/install_place.h"

#include <sys/stat.h>

#include <cstdlib>

#include "varno/platform/autostart.h"
#include "varno/platform/xdg_places.h"

namespace varno::install {

namespace fs = std::filesystem;

InstallPaths current_install_paths() {
  InstallPaths paths{
      .program = platform::own_program_path(), .data_home = platform::xdg_data_home(),
      .system_programs = fs::path("/opt")};
  return paths;
}

bool path_is_under(const fs::path& path, const fs::path& base, std::span<const std::string_view> components) {
  fs::path prefix = base;
  for (std::string_view c : components) prefix /= c;
  const fs::path whole = path.lexically_normal();
  const fs::path start = prefix.lexically_normal();
  auto p = whole.begin();
  for (auto b = start.begin(); b != start.end(); ++b) {
    // A trailing separator leaves an empty last component, which every path matches.
    if (b->empty() && std::next(b) == start.end()) break;
    if (p == whole.end() || *p != *b) return false;
    ++p;
  }
  return true;
}

InstallPlace install_location(const InstallPaths& paths) {
  if (!paths.program || paths.program->empty() || !paths.program->is_absolute()) return InstallPlace::not_installed;
  const fs::path& program = *paths.program;
  constexpr std::string_view quick[] = {"VarNo", "Quick"};
  if (paths.data_home && path_is_under(program, *paths.data_home, quick)) return InstallPlace::quick_folder;
  struct stat s {};
  const fs::path uninstaller = program.parent_path() / uninstaller_name;
  if (::stat(uninstaller.c_str(), &s) == 0 && S_ISREG(s.st_mode)) {
    return paths.system_programs && path_is_under(program, *paths.system_programs) ? InstallPlace::all_users
                                                                                   : InstallPlace::per_user;
  }
  return InstallPlace::not_installed;
}

}  // namespace varno::install
