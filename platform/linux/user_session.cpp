#include "varno/platform/user_session.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <xcb/screensaver.h>

#include "xcb_owners.h"

extern char** environ;

namespace varno::platform {

std::optional<std::chrono::milliseconds> time_since_last_input(const std::string& display_name) {
  auto x = connect_x(display_name);
  if (!x) return std::nullopt;
  auto* c = x->connection.get();
  XcbReply<xcb_screensaver_query_info_reply_t> info(
      xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, x->screen->root), nullptr));
  if (!info) return std::nullopt;
  return std::chrono::milliseconds(info->ms_since_user_input);
}

std::expected<void, SessionLockError> lock_this_session(const std::string& program) {
  std::string verb = "lock-session";
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), verb.data(), nullptr};
  pid_t pid = -1;
  if (const int e = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); e != 0) {
    return std::unexpected(SessionLockError::CannotAsk);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(SessionLockError::CannotAsk);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::unexpected(SessionLockError::Refused);
  return {};
}

}  // namespace varno::platform
