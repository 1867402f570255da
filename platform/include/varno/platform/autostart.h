#pragma once
// Starting the program when the user signs in: an entry in the desktop's autostart folder.
#include <filesystem>
#include <optional>
#include <string>

namespace varno::platform {

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart; none without either variable.
[[nodiscard]] std::optional<std::filesystem::path> autostart_folder();

// The running program's own path.
[[nodiscard]] std::optional<std::filesystem::path> own_program_path();

// Writes (whole, replacing an earlier one) the entry that starts `program` with "--started-at-sign-in"; false
// when it cannot be written or the path cannot stand in an entry (a line break in it).
[[nodiscard]] bool write_autostart_entry(const std::filesystem::path& folder, const std::filesystem::path& program);

// Removes the entry; true also when there was none.
[[nodiscard]] bool remove_autostart_entry(const std::filesystem::path& folder);

// The entry's file name in the folder.
inline constexpr const char* autostart_file_name = "varno.desktop";

}  // namespace varno::platform
