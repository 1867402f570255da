#pragma once
// The users' graphical sessions as the login manager knows them: whose session a process belongs to, and the
// session's user, display and X authority. The service starts programs in a session only with what this says,
// never with what the asking process claims or carries in its environment.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varno::service::inline daemon {

struct SessionInfo {
  std::uint32_t id = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string user_name;
  std::string home;
  std::string display;      // the X display, ":0"
  std::string authority;    // the X authority file; empty when the session names none
  std::string runtime_dir;  // the user's runtime folder

  // The environment of a program started in the session.
  [[nodiscard]] std::vector<std::string> environment() const;
};

class Sessions {
 public:
  virtual ~Sessions() = default;
  [[nodiscard]] virtual std::optional<SessionInfo> of_process(pid_t pid) = 0;
  [[nodiscard]] virtual std::optional<SessionInfo> by_id(std::uint32_t id) = 0;
  // Whether the user is logged in on this machine: has at least one session, active or not.
  [[nodiscard]] virtual bool user_has_session(uid_t uid) = 0;
};

// logind's sessions; the authority comes from the environment the session's leader was started with.
[[nodiscard]] std::unique_ptr<Sessions> logind_sessions();

}  // namespace varno::service::daemon
