#include "daemon/service_settings.h"

#include <sodium.h>

#include <cstdlib>
#include <filesystem>

#include "varno/platform/owner_check.h"
#include "wire/fail_fast.h"

namespace varno::service::inline daemon {

std::string ServiceSettings::owner_action_path() const {
  return root + std::string(platform::owner_action_folder) + std::string(platform::owner_action) + ".policy";
}

std::string ServiceSettings::service_dir() const {
  const auto slash = program.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  return program.substr(0, slash);
}

bool parse_release_key(const std::string& text, ReleaseKey& key) {
  std::size_t size = 0;
  return sodium_base642bin(key.data(), key.size(), text.c_str(), text.size(), nullptr, &size, nullptr,
                           sodium_base64_VARIANT_ORIGINAL) == 0 &&
         size == key.size();
}

ServiceSettings default_settings() {
  ServiceSettings s;
  if (const char* root = std::getenv("VARNO_SERVICE_ROOT")) s.root = root;
  std::error_code ec;
  s.program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  s.programs_root = s.root + "/opt";
  if (!parse_release_key(default_release_key, s.release_key))
    wire::fail_fast("the built-in release key does not parse");
  return s;
}

}  // namespace varno::service::daemon
