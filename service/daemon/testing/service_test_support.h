#pragma once
// Shared pieces of the service's tests: a private root folder, the tests' own release key, a session table that
// stands in for logind, and a service serving its socket on a thread of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "access-token/testing/test_signer.h"
#include "daemon/launch.h"
#include "daemon/service.h"
#include "daemon/socket_server.h"

namespace varno::service::test_support {

// A folder of root's (mode 0755) under the temporary folder, removed with its content when the owner goes.
class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Every process belongs to the one session it was given.
class FakeSessions : public Sessions {
 public:
  explicit FakeSessions(std::optional<SessionInfo> session) : session_(std::move(session)) {
    if (session_) users_with_session.insert(session_->uid);
  }
  std::optional<SessionInfo> of_process(pid_t) override { return session_; }
  std::optional<SessionInfo> by_id(std::uint32_t id) override {
    return session_ && session_->id == id ? session_ : std::nullopt;
  }
  bool user_has_session(uid_t uid) override { return users_with_session.contains(uid); }

  // The session's user, and whoever a test adds before the service starts.
  std::set<uid_t> users_with_session;

 private:
  std::optional<SessionInfo> session_;
};

// The session of this test process's own user on the given display.
[[nodiscard]] SessionInfo own_session(std::string display, std::string runtime_dir);

[[nodiscard]] ReleaseKey key_of(const access_token::TestSigner& signer);

// Writes a file of the given mode.
void write_file(const std::string& path, std::string_view content, mode_t mode = 0644);

// An installation below root: <root>/opt/varno with a stand-in for the service program and the main program,
// whose detached signature signer made. Settings for a service of that installation.
struct Installation {
  Installation(const TempRoot& root, const access_token::TestSigner& signer, std::string main_program_text);
  std::string folder;
  std::string main_program;
  ServiceSettings settings;
};

// content with a version stamp signed by signer.
[[nodiscard]] std::string stamped(const access_token::TestSigner& signer, std::string_view content,
                                  std::string_view version, std::string_view description);

// The whole content of a file.
[[nodiscard]] std::string file_text(const std::string& path);

// A shell script that runs the given lines, with a version stamp signed by signer.
[[nodiscard]] std::string stamped_script(const access_token::TestSigner& signer, std::string_view lines,
                                         std::string_view version, std::string_view description);

// A service serving its socket on its own thread until the owner goes.
class RunningService {
 public:
  explicit RunningService(ServiceSetup setup);
  ~RunningService();
  Service& service() { return service_; }
  const platform::PipePlaces& places() const { return places_; }

 private:
  Service service_;
  std::optional<ServiceSocket> socket_;
  StopSignal stop_;
  platform::PipePlaces places_;
  std::thread thread_;
};

// One request on the service socket: the bytes written, then the status byte (none when the connection closed
// without one).
[[nodiscard]] std::optional<std::uint8_t> ask(const platform::PipePlaces& places, wire::ByteView request);

}  // namespace varno::service::test_support

namespace varno::service::test_support {

// An ordinary user of the machine, for processes that must not be root's.
inline constexpr uid_t nobody = 65534;

// A program started by the test, as the test's own user unless told otherwise, ended (and reaped) when the owner
// goes.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, std::vector<std::string> arguments,
                 std::vector<std::string> environment = {"PATH=/usr/bin:/bin"},
                 RunAs as = {::getuid(), ::getgid(), {}});
  ~RunningProgram();
  pid_t pid() const { return child_ ? child_->pid() : 0; }
  // Waits for the program's end; its exit status, or none when it did not end in time.
  std::optional<int> wait();
  // A pin on the running program, as the service takes one of a connecting client.
  [[nodiscard]] Caller pin() const;

 private:
  std::optional<ChildProcess> child_;
};

// Asks until the answer is yes, for as long as a slow machine may need; whether it came.
[[nodiscard]] bool comes_true(const std::function<bool()>& yes);

// Waits until the file exists, for as long as a slow machine may need; whether it does.
[[nodiscard]] bool became_ready(const std::string& file);

// An overlay that a user lays in a mount namespace of their own: `lower` over the empty folder `empty`, seen at
// `merged`.
struct OwnOverlay {
  std::string lower, empty, merged;
};

// The arguments of unshare with which a user runs `command` in a user and a mount namespace of their own (as root
// there, as `unshare -Urm` makes them), after laying the overlay there when one is given.
[[nodiscard]] std::vector<std::string> in_own_namespaces(const std::optional<OwnOverlay>& overlay,
                                                         std::vector<std::string> command);

// Whether this kernel lets an ordinary user lay an overlay in namespaces of their own; the folders it needs are
// made below root.
[[nodiscard]] bool users_may_lay_overlays(const TempRoot& root);

// A FUSE file system of one file, root's copy of `file`, served by testing/silent_fuse.py at `folder` (open to
// every user) until the owner goes; then the server is ended and the folder unmounted.
class SilentFuse {
 public:
  SilentFuse(const std::string& folder, const std::string& file);
  ~SilentFuse();
  // Whether the file system is served; false where this machine lets no test mount one.
  [[nodiscard]] bool mounted() const { return mounted_; }
  std::string path() const;
  // From now on the server answers nothing, as a hung one does; true once it says so.
  [[nodiscard]] bool fall_silent();

 private:
  std::string folder_, file_, said_;
  std::optional<RunningProgram> server_;
  bool mounted_ = false;
};

// A caller check that stands in for one held by a file system that stops answering: a check of the given process is
// held until released, any other caller passes at once.
class HeldCheck {
 public:
  explicit HeldCheck(pid_t held);
  [[nodiscard]] CallerCheck check() const;
  // How many checks of the held process have started.
  [[nodiscard]] int entered() const;
  // Waits, as long as a slow machine may need, until a check of the held process is held; whether one is.
  [[nodiscard]] bool one_inside() const;
  // Lets every held check end, and those to come pass at once; waits until the held ones have ended, whether they
  // did.
  [[nodiscard]] bool release() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The main program of these tests: a copy of Python, which the tests drive with scripts. Its detached signature
// is made by signer unless told otherwise.
[[nodiscard]] std::string python_program();

// A script for that program: connects to the socket (argv 1), sends the bytes of the hex text (argv 2), then, when
// argv 3 names a file, waits for that file before sending the bytes of the hex text argv 4; closes its sending
// side, and writes the status byte it got ("none" without one) to the file argv 5.
inline constexpr const char* client_script = R"(
import os, socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
try:
    s.sendall(bytes.fromhex(sys.argv[2]))
    if sys.argv[3]:
        while not os.path.exists(sys.argv[3]):
            time.sleep(0.01)
    s.sendall(bytes.fromhex(sys.argv[4]))
    s.shutdown(socket.SHUT_WR)
except OSError:
    pass  # a refused request may be answered and closed before it was sent whole
r = s.recv(1)
with open(sys.argv[5] + ".tmp", "w") as f:
    f.write(r.hex() if r else "none")
os.rename(sys.argv[5] + ".tmp", sys.argv[5])
)";

}  // namespace varno::service::test_support
