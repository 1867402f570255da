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

}  // namespace
}  // namespace varno::service
