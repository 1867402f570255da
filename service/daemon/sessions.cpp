#include "daemon/sessions.h"

#include <pwd.h>
#include <systemd/sd-login.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace varno::service::inline daemon {
namespace {

struct FreeText {
  void operator()(char* p) const noexcept { std::free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

std::string leader_authority(pid_t leader) {
  std::ifstream in("/proc/" + std::to_string(leader) + "/environ", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  while (start < all.size()) {
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    const std::string_view entry(all.data() + start, end - start);
    if (entry.starts_with("XAUTHORITY=")) return std::string(entry.substr(11));
    start = end + 1;
  }
  return {};
}

// The session's leader, from logind's record of the session (sd-login of this systemd has no call for it).
pid_t session_leader(const char* session) {
  std::ifstream in(std::string("/run/systemd/sessions/") + session);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("LEADER=")) continue;
    pid_t leader = 0;
    std::from_chars(line.data() + 7, line.data() + line.size(), leader);
    return leader;
  }
  return 0;
}

std::optional<SessionInfo> describe(const char* session) {
  SessionInfo info;
  const std::string_view name(session);
  if (std::from_chars(name.data(), name.data() + name.size(), info.id).ptr != name.data() + name.size())
    return std::nullopt;  // greeter sessions ("c1") are no user's desktop
  char* display = nullptr;
  if (sd_session_get_uid(session, &info.uid) < 0 || sd_session_get_display(session, &display) < 0) return std::nullopt;
  info.display = Text(display).get();
  if (const pid_t leader = session_leader(session); leader > 0) info.authority = leader_authority(leader);
  passwd entry{}, *found = nullptr;
  std::string buffer(16384, '\0');
  if (getpwuid_r(info.uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  info.gid = entry.pw_gid;
  info.user_name = entry.pw_name;
  info.home = entry.pw_dir;
  info.runtime_dir = "/run/user/" + std::to_string(info.uid);
  return info;
}

class LogindSessions : public Sessions {
 public:
  std::optional<SessionInfo> of_process(pid_t pid) override {
    char* session = nullptr;
    if (sd_pid_get_session(pid, &session) < 0) return std::nullopt;
    return describe(Text(session).get());
  }
  std::optional<SessionInfo> by_id(std::uint32_t id) override { return describe(std::to_string(id).c_str()); }
  bool user_has_session(uid_t uid) override { return sd_uid_get_sessions(uid, 0, nullptr) > 0; }
};

}  // namespace

std::vector<std::string> SessionInfo::environment() const {
  std::vector<std::string> env = {"DISPLAY=" + display,      "HOME=" + home,      "USER=" + user_name,
                                  "LOGNAME=" + user_name,    "XDG_RUNTIME_DIR=" + runtime_dir,
                                  "PATH=/usr/local/bin:/usr/bin:/bin"};
  if (!authority.empty()) env.push_back("XAUTHORITY=" + authority);
  return env;
}

std::unique_ptr<Sessions> logind_sessions() { return std::make_unique<LogindSessions>(); }

}  // namespace varno::service::daemon
