#include "unattended/readiness_settings.h"

#include "varno/platform/program_start.h"

namespace varno::unattended {

bool open_readiness_settings(ReadinessItem item, const std::string& settings_program) {
  const char* page = item == ReadinessItem::automaticSignIn ? "users"
                     : item == ReadinessItem::neverSleep    ? "power"
                                                            : nullptr;
  if (page == nullptr) return false;
  const auto program = platform::find_program(settings_program);
  return program && platform::start_detached({.argv = {program->string(), page}, .quiet = true});
}

}  // namespace varno::unattended
