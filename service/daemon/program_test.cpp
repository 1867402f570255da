// The program's modes by its command line, and its exit codes as a process.
#include "daemon/program.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <iterator>

#include "daemon/launch.h"
#include "daemon/testing/service_test_support.h"

namespace varno::service {
namespace {

TEST(ProgramArguments, OnlyTheSixFormsChooseAMode) {
  using A = std::vector<std::string>;
  const std::string t = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(std::holds_alternative<mode::Service>(*parse_arguments({})));
  EXPECT_TRUE(std::holds_alternative<mode::Install>(*parse_arguments({"--install"})));
  EXPECT_TRUE(std::holds_alternative<mode::Uninstall>(*parse_arguments({"--uninstall"})));
  const auto helper = parse_arguments({"--helper", t, "--user", "1000"});
  ASSERT_TRUE(helper);
  EXPECT_EQ(std::get<mode::Helper>(*helper).token, t);
  EXPECT_EQ(std::get<mode::Helper>(*helper).user, "1000");
  EXPECT_EQ(std::get<mode::Helper>(*parse_arguments({"--helper", t})).user, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<mode::CtrlAltDel>(*parse_arguments({"--ctrl-alt-del"})));
  for (const A& bad : {A{"--INSTALL"}, A{"--install "}, A{"--install", "--uninstall"}, A{"--helper"},
                       A{"--helper", t, "--user"}, A{"--helper", "--user", t, "1000"}, A{"--user", "1000", "--helper", t},
                       A{"--helper", t, "--user", "1000", "x"}, A{"install"}, A{"--ctrl-alt-del", ":0"}})
    EXPECT_FALSE(parse_arguments(bad)) << ::testing::PrintToString(bad);
}

TEST(ProgramArguments, TheProgramExitsWithOneWhenItIsNoServiceOrTheArgumentsAreWrong) {
  using A = std::vector<std::string>;
  // No argument outside the service manager is the service started from a console.
  for (const A& args : {A{}, A{"--install "}, A{"--helper", "0123"}, A{"--helper", std::string(32, 'g')}}) {
    auto child = launch(Launch{.program = VARNO_SERVICE_PROGRAM, .arguments = args, .environment = {}, .folder = "/",
                               .as = {::getuid(), ::getgid(), {}}});
    ASSERT_TRUE(child) << child.error();
    int status = -1;
    ASSERT_TRUE(child->wait_for(std::chrono::seconds(60), &status));
    EXPECT_EQ(status, 1) << ::testing::PrintToString(args);
  }
}

// The service manager's side of a notify socket: the messages the service sends it.
class NotifySocket {
 public:
  explicit NotifySocket(std::string path) : path_(std::move(path)), fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~NotifySocket() { ::close(fd_); }
  std::string next() {
    pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, 60'000) != 1) return "nothing";
    char buffer[256];
    const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "nothing";
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_;
};

TEST(ServiceMode, ReportsReadyServesItsSocketAndStopsOnTheStopSignal) {
  test_support::TempRoot root;
  NotifySocket manager(root.path() + "/notify");
  auto service = launch(Launch{.program = VARNO_SERVICE_PROGRAM, .arguments = {},
                               .environment = {"NOTIFY_SOCKET=" + manager.path(), "VARNO_SERVICE_ROOT=" + root.path()},
                               .folder = "/", .as = {::getuid(), ::getgid(), {}}});
  ASSERT_TRUE(service) << service.error();
  EXPECT_EQ(manager.next(), "READY=1");
  platform::PipePlaces places;
  places.service_socket = root.path() + "/run/varno/service";
  places.service_uid = ::getuid();
  // The socket comes right after the readiness report; this process is no trusted caller.
  std::optional<std::uint8_t> answer;
  for (auto start = std::chrono::steady_clock::now(); !answer && std::chrono::steady_clock::now() - start < std::chrono::seconds(60);) {
    const wire::Bytes query = {3};
    answer = test_support::ask(places, query);
    if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(answer, 0);
  ::kill(service->pid(), SIGTERM);
  EXPECT_EQ(manager.next(), "STOPPING=1");
  int status = -1;
  ASSERT_TRUE(service->wait_for(std::chrono::seconds(60), &status));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(places.service_socket));
}

// A client of many connections at once, started once everything it maps is loaded: it makes the file argv 3, waits
// for the file argv 4, then connects to the socket (argv 1) argv 2 times, asks the trust query on each, and writes
// the status bytes it got ("none" for a connection closed without one) to the file argv 5.
constexpr const char* many_connections = R"(
import os, socket, sys, time
path, count, ready, go, answers = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
open(ready, "w").close()
while not os.path.exists(go):
    time.sleep(0.01)
connections = []
for _ in range(count):
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    s.sendall(b"\x03")
    connections.append(s)
replies = [s.recv(1).hex() or "none" for s in connections]
with open(answers + ".tmp", "w") as f:
    f.write(" ".join(replies))
os.rename(answers + ".tmp", answers)
time.sleep(120)
)";

// The threads of a process, as the kernel counts them.
std::size_t threads_of(pid_t pid) {
  std::error_code ec;
  const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", ec);
  return ec ? 0 : static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

// A client that runs code from behind an overlay it laid in namespaces of its own, over a FUSE file system whose
// server has stopped answering, opens connection after connection: each is answered, the service's threads come back
// to as many as it had before, and it stops when told, as a service manager waits for it to.
TEST(ServiceMode, ASilentFileSystemBehindManyConnectionsHoldsNoThreadsAndNoStop) {
  using namespace test_support;
  const std::string library = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "no library to preload";
  if (TempRoot probe; !users_may_lay_overlays(probe))
    GTEST_SKIP() << "this kernel does not let a user mount an overlay in namespaces of their own";
  TempRoot root;
  NotifySocket manager(root.path() + "/notify");
  RunningProgram service(VARNO_SERVICE_PROGRAM, {},
                         {"NOTIFY_SOCKET=" + manager.path(), "VARNO_SERVICE_ROOT=" + root.path()});
  ASSERT_EQ(manager.next(), "READY=1");
  platform::PipePlaces places;
  places.service_socket = root.path() + "/run/varno/service";
  places.service_uid = ::getuid();
  std::optional<std::uint8_t> answer;
  ASSERT_TRUE(comes_true([&] { return (answer = ask(places, wire::Bytes{3})).has_value(); }));
  ASSERT_EQ(answer, 0);
  const std::size_t idle = threads_of(service.pid());

  SilentFuse fuse(root.path() + "/fuse", library);
  if (!fuse.mounted()) GTEST_SKIP() << "this machine does not let the test mount a FUSE file system";
  const OwnOverlay overlay{root.path() + "/fuse", root.path() + "/empty", root.path() + "/merged"};
  std::filesystem::create_directories(overlay.empty);
  std::filesystem::create_directories(overlay.merged);
  const std::string ready = root.path() + "/ready", go = root.path() + "/go", answers = root.path() + "/answers";
  constexpr int connections = 24;
  RunningProgram client("/usr/bin/unshare",
                        in_own_namespaces(overlay, {"/usr/bin/env", "LD_PRELOAD=" + overlay.merged + "/libz.so.1",
                                                    python_program(), "-c", many_connections, places.service_socket,
                                                    std::to_string(connections), ready, go, answers}));
  ASSERT_TRUE(became_ready(ready));
  ASSERT_TRUE(fuse.fall_silent());
  write_file(go, "");
  ASSERT_TRUE(became_ready(answers));
  std::string refused = "00";
  for (int i = 1; i < connections; ++i) refused += " 00";
  EXPECT_EQ(file_text(answers), refused);
  // A connection's thread may still be ending after its answer went out; none is held for longer.
  const bool settled = comes_true([&] { return threads_of(service.pid()) <= idle; });
  EXPECT_TRUE(settled) << threads_of(service.pid()) << " threads, " << idle << " before the connections";
  ::kill(service.pid(), SIGTERM);
  EXPECT_EQ(manager.next(), "STOPPING=1");
  EXPECT_EQ(service.wait(), 0) << "the service did not end";
}

}  // namespace
}  // namespace varno::service
