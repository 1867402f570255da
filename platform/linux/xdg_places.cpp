#include "varno/platform/xdg_places.h"

#include <cstdlib>

namespace varno::platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> variable_or_home(const char* name, const fs::path& under_home) {
  if (auto set = absolute_variable(name)) return set;
  if (auto home = absolute_variable("HOME")) return *home / under_home;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> xdg_data_home() { return variable_or_home("XDG_DATA_HOME", fs::path(".local") / "share"); }

std::optional<fs::path> xdg_config_home() { return variable_or_home("XDG_CONFIG_HOME", ".config"); }

std::optional<fs::path> xdg_runtime_dir() { return absolute_variable("XDG_RUNTIME_DIR"); }

}  // namespace varno::platform
