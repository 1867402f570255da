#include "daemon/secure_attention.h"

#include <signal.h>

#include <cstdlib>

#include "daemon/launch.h"
#include "varno/platform/input_injection.h"

namespace varno::service::inline daemon {

bool press_ctrl_alt_del(const SessionInfo& session, const std::string& program) {
  // A fresh process, so that nothing of the service (its threads, its groups, its environment) goes with it.
  std::vector<std::string> environment = {"DISPLAY=" + session.display};
  if (!session.authority.empty()) environment.push_back("XAUTHORITY=" + session.authority);
  auto child = launch(Launch{.program = program,
                             .arguments = {ctrl_alt_del_argument},
                             .environment = std::move(environment),
                             .folder = "/",
                             .as = {session.uid, session.gid, session.user_name}});
  if (!child) return false;
  int status = 1;
  if (child->wait_for(std::chrono::seconds(5), &status)) return status == 0;
  ::kill(child->pid(), SIGKILL);
  (void)child->wait_for(std::chrono::seconds(5));
  return false;
}

bool press_keys_on_display() {
  const char* display = std::getenv("DISPLAY");
  auto injector = platform::xtest_injector(display ? display : "", [] { return std::nullopt; });
  if (!injector) return false;
  namespace e = platform::input_event;
  for (std::uint32_t usage : {0x700E0u, 0x700E2u, 0x7004Cu}) (*injector)->inject(e::Key{true, usage});
  (*injector)->release_all();
  return true;
}

}  // namespace varno::service::daemon
