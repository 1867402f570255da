#include "secure_attention.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "launch.h"
#include "varno/platform/input_injection.h"

namespace varno::service {

bool press_ctrl_alt_del(const SessionInfo& session) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // A separate process, so the service's own user and environment stay as they are.
    if (::setgid(session.gid) != 0 || ::setuid(session.uid) != 0) _exit(1);
    if (!session.authority.empty()) ::setenv("XAUTHORITY", session.authority.c_str(), 1);
    auto injector = platform::xtest_injector(session.display, [] { return std::nullopt; });
    if (!injector) _exit(1);
    namespace e = platform::input_event;
    for (std::uint32_t usage : {0x700E0u, 0x700E2u, 0x7004Cu}) (*injector)->inject(e::Key{true, usage});
    (*injector)->release_all();
    injector->reset();
    _exit(0);
  }
  ChildProcess child(pid, open_pidfd(pid, 0));
  int status = 1;
  if (child.wait_for(std::chrono::seconds(5), &status)) return status == 0;
  ::kill(pid, SIGKILL);
  (void)child.wait_for(std::chrono::seconds(5));
  return false;
}

}  // namespace varno::service
