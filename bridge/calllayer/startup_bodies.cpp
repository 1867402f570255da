// The two functions the UI's start-up needs before any subsystem's own: the core's start-up, which turns on
// backtraces in fault replies and makes the objects the whole process shares, and the version text.
#include <cstdlib>
#include <string_view>

#include "api/app/app_objects.h"
#include "api_bodies.h"
#include "calllayer/fault.h"
#include "wire/debug_log.h"
#include "wire/version.h"

namespace varno::api {

void init_app() {
  // VARNO_BACKTRACE, when set, decides: "0" keeps fault replies to their message.
  const char* setting = std::getenv("VARNO_BACKTRACE");
  calllayer::record_backtraces(setting == nullptr || std::string_view(setting) != "0");
  app_objects();
  wire::debug_log("own-ask: app started");
}

std::string app_version() { return std::string(program_version); }

}  // namespace varno::api
