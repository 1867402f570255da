#include "system/start_at_sign_in.h"

#include "varno/platform/autostart.h"

namespace varno::system {

bool start_at_sign_in(bool on, const std::optional<std::filesystem::path>& folder,
                      const std::optional<std::filesystem::path>& program) {
  if (!folder) return false;
  if (!on) return platform::remove_autostart_entry(*folder);
  return program && platform::write_autostart_entry(*folder, *program);
}

}  // namespace varno::system
