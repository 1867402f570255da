#pragma once
// The user's XDG base folders, read in one place. A variable counts only when it holds an absolute path, as the
// base-folder rules say; the data and configuration folders then fall back to their places under $HOME.
#include <filesystem>
#include <optional>

namespace varno::platform {

// $XDG_DATA_HOME, else ~/.local/share; none without either.
[[nodiscard]] std::optional<std::filesystem::path> xdg_data_home();
// $XDG_CONFIG_HOME, else ~/.config; none without either.
[[nodiscard]] std::optional<std::filesystem::path> xdg_config_home();
// $XDG_RUNTIME_DIR; none without it (each user picks its own fallback).
[[nodiscard]] std::optional<std::filesystem::path> xdg_runtime_dir();

}  // namespace varno::platform
