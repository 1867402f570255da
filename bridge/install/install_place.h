#pragma once
// How the running copy was installed, which decides how it updates itself: by the installer for all users (under
// the system's program folder), by the installer for this user alone (elsewhere), as a quick copy run from the
// user's data folder, or not at all. Looked up afresh on every call.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace varno::install {

enum class InstallPlace : std::uint8_t { all_users, per_user, quick_folder, not_installed };

// The installer puts this uninstaller beside the program; a copy without it was not installed.
inline constexpr std::string_view uninstaller_name = "varno-uninstall";

struct InstallPaths {
  std::optional<std::filesystem::path> program;          // the running program
  std::optional<std::filesystem::path> data_home;        // the user's data folder ($XDG_DATA_HOME)
  std::optional<std::filesystem::path> system_programs;  // where copies for all users are installed
};

// This process's paths: /proc/self/exe; $XDG_DATA_HOME, else ~/.local/share; /opt.
[[nodiscard]] InstallPaths current_install_paths();

[[nodiscard]] InstallPlace install_location(const InstallPaths& paths);

// Whether `path` lies under `base` joined with `components`, comparing whole components.
[[nodiscard]] bool path_is_under(const std::filesystem::path& path, const std::filesystem::path& base,
                                 std::span<const std::string_view> components = {});

}  // namespace varno::install
