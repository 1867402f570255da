// The service's socket with real clients: the answers of the protocol, refusals that read nothing, a silent
// client that holds no one up, the cap on connections, and installs that do not overlap.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>

#include "daemon/policy_store.h"
#include "daemon/testing/service_test_support.h"
#include "wire/hex.h"

using namespace std::chrono_literals;

namespace varno::service {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

wire::Bytes install_head(std::uint32_t size) {
  return {4, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size >> 16),
          static_cast<std::uint8_t>(size >> 24)};
}

wire::Bytes with_token(std::uint8_t command, const std::string& token) {
  wire::Bytes b{command};
  b.insert(b.end(), token.begin(), token.end());
  return b;
}

// The tests' main program as a client of the socket.
struct Client {
  Client(const Installation& inst, const std::string& socket, wire::ByteView request, std::string wait_file = {},
         wire::ByteView rest = {})
      : answer(inst.folder + "/../answer-" + std::to_string(++count)),
        program(inst.main_program, {"-c", client_script, socket, wire::to_hex(request), std::move(wait_file),
                                    wire::to_hex(rest), answer}) {}
  // The status byte as hex, "none" when the connection closed without one.
  std::string status() {
    if (program.wait() != 0) return "client failed";
    return file_text(answer);
  }
  static inline int count = 0;
  std::string answer;
  RunningProgram program;
};

struct SocketMachine {
  TempRoot root;
  access_token::TestSigner maker;
  Installation installation{root, maker, stamped(maker, file_text(python_program()), "1.0.4.0", "VarNo")};
  ServiceSettings settings = [&] {
    auto s = installation.settings;
    s.read_deadline = 60s;
    s.max_connections = 4;
    s.max_connections_per_user = 2;
    s.connections_kept_for_root = 1;
    return s;
  }();
  std::shared_ptr<FakeSessions> sessions = std::make_shared<FakeSessions>(own_session(":99", root.path()));
  std::atomic<int> presses{0};
  RunningService service{ServiceSetup{.settings = settings, .sessions = sessions,
                                      .press_ctrl_alt_del = [this](const SessionInfo&) { return ++presses, true; }}};
  const std::string& socket() const { return service.places().service_socket; }
  std::string pending() const { return installation.folder + "/pending-update"; }
};

TEST(ServiceSocket, AnswersEachRequestAsTheProtocolSays) {
  SocketMachine m;
  ASSERT_TRUE(write_policy_dword(m.settings.policy_folder(), sas_policy_name, 1));
  const std::string token = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* name;
    wire::Bytes request;
    bool from_main_program;
    std::string status;
  };
  const auto cases = std::to_array<Case>({
      {"command 0", {0}, true, "00"},
      {"command 5", {5}, true, "00"},
      {"trust query from the main program", {3}, true, "01"},
      {"trust query from another program", {3}, false, "00"},
      {"start helper from another program", with_token(1, token), false, "00"},
      {"start helper with a short token", with_token(1, token.substr(1)), true, "00"},
      {"Ctrl+Alt+Del from the main program, which is no helper", {2}, true, "00"},
      {"Ctrl+Alt+Del from another program", {2}, false, "00"},
      {"install of 0 bytes", install_head(0), true, "00"},
      {"install over the limit", install_head(0x10000001), true, "00"},
      {"install from another program", install_head(10), false, "00"},
      {"install ending early", install_head(100), true, "00"},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.from_main_program) {
      Client client(m.installation, m.socket(), c.request);
      EXPECT_EQ(client.status(), c.status);
    } else {
      const auto status = ask(m.service.places(), c.request);
      ASSERT_TRUE(status);
      EXPECT_EQ(wire::to_hex(wire::Bytes{*status}), c.status);
    }
    EXPECT_FALSE(fs::exists(m.pending()));
  }
  EXPECT_EQ(m.presses.load(), 0);
}

TEST(ServiceSocket, ASilentClientHoldsNobodyUpAndTheCapRefusesAtOnce) {
  SocketMachine m;
  std::vector<platform::PipeStream> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(*platform::open_service_pipe(m.service.places()));
  // Three places taken by silent clients: the fourth is served.
  Client served(m.installation, m.socket(), wire::Bytes{3});
  EXPECT_EQ(served.status(), "01");
  // With a fourth silent client every place is taken: the next connection is answered 0 without being read.
  silent.push_back(*platform::open_service_pipe(m.service.places()));
  Client refused(m.installation, m.socket(), wire::Bytes{3});
  EXPECT_EQ(refused.status(), "00");
  // A silent client that gives up is answered 0 and frees its place.
  ::shutdown(silent.front().native_handle(), SHUT_WR);
  std::array<std::uint8_t, 1> status{};
  ASSERT_EQ(silent.front().read_some(status), 1u);
  EXPECT_EQ(status[0], 0);
  silent.erase(silent.begin());
  Client again(m.installation, m.socket(), wire::Bytes{3});
  EXPECT_EQ(again.status(), "01");
}

// A process of another user that opens connections to the socket and holds them until it is dropped.
class OtherUser {
 public:
  OtherUser(uid_t uid, const std::string& socket, int connections) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe after a fork of a process with threads.
      if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(1);
      for (int i = 0; i < connections; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
      }
      (void)!::write(ready[1], "r", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    connected_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~OtherUser() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Every connection was taken by the socket's queue, to be answered in turn.
  bool connected() const { return connected_; }

 private:
  pid_t pid_ = -1;
  bool connected_ = false;
};

TEST(ServiceSocket, AnotherUserHoldingConnectionsLeavesRoomForOthers) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
  struct Case {
    const char* name;
    bool logged_in;
    int held_by_root;
  };
  for (const auto& c : {Case{"a user logged in holds more than a user's share", true, 0},
                        Case{"a user who is not logged in is not served at all", false, 2}}) {
    SCOPED_TRACE(c.name);
    SocketMachine m;
    if (c.logged_in) m.sessions->users_with_session.insert(nobody);
    fs::permissions(m.root.path(), fs::perms::others_exec, fs::perm_options::add);
    std::vector<platform::PipeStream> silent;
    for (int i = 0; i < c.held_by_root; ++i) silent.push_back(*platform::open_service_pipe(m.service.places()));
    OtherUser other(nobody, m.socket(), 4);
    ASSERT_TRUE(other.connected());
    Client served(m.installation, m.socket(), wire::Bytes{3});
    EXPECT_EQ(served.status(), "01");
  }
}

// A service of its own beside the machine's, below `root`, whose checks of this test process are held, with the
// given limit.
ServiceSetup with_held_check(const SocketMachine& m, const TempRoot& root, std::chrono::milliseconds limit,
                             const HeldCheck& held) {
  auto settings = m.settings;
  settings.check_time_limit = limit;
  settings.root = root.path();
  return ServiceSetup{.settings = settings, .sessions = m.sessions,
                      .press_ctrl_alt_del = [](const SessionInfo&) { return true; }, .check = held.check()};
}

// A check held past its limit is refused, and while it is still held, that user's next connections are refused
// without a check: however often the user connects, they hold one thread.
TEST(ServiceSocket, AUserWhoseCheckIsHeldPastItsLimitHoldsOneThreadHoweverOftenTheyConnect) {
  SocketMachine m;
  TempRoot other;
  HeldCheck held(::getpid());
  RunningService service(with_held_check(m, other, 200ms, held));
  const wire::Bytes query = {3};
  for (std::size_t i = 0; i < 3 * m.settings.max_connections; ++i) EXPECT_EQ(ask(service.places(), query), 0);
  ASSERT_TRUE(held.one_inside());
  EXPECT_EQ(held.entered(), 1);
  ASSERT_TRUE(held.release());
}

// A stop does not wait for a check still within its limit: the connection is ended and its check left to end on
// its own.
TEST(ServiceSocket, TheServiceStopsWhileACheckIsStillRunning) {
  SocketMachine m;
  TempRoot other;
  HeldCheck held(::getpid());
  std::optional<RunningService> service;
  service.emplace(with_held_check(m, other, std::chrono::hours(1), held));
  auto asked = std::async(std::launch::async, [places = service->places()] { return ask(places, wire::Bytes{3}); });
  ASSERT_TRUE(held.one_inside());
  auto stopped = std::async(std::launch::async, [&] { service.reset(); });
  const bool stopped_in_time = stopped.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  EXPECT_TRUE(stopped_in_time) << "the stop waited for the check";
  EXPECT_TRUE(held.release());
  stopped.get();
  EXPECT_NE(asked.get(), 1);
}

TEST(ServiceSocket, ASilentClientIsAnsweredWhenItsDeadlinePasses) {
  SocketMachine m;
  auto settings = m.settings;
  settings.read_deadline = 200ms;
  TempRoot other;
  settings.root = other.path();
  RunningService quick(ServiceSetup{.settings = settings, .sessions = m.sessions,
                                    .press_ctrl_alt_del = [](const SessionInfo&) { return true; }});
  auto silent = platform::open_service_pipe(quick.places());
  ASSERT_TRUE(silent);
  std::array<std::uint8_t, 1> status{9};
  ASSERT_EQ(silent->read_some(status), 1u);
  EXPECT_EQ(status[0], 0);
}

TEST(ServiceSocket, AnInstallWhileAnotherRunsIsRefusedAtOnceAndTheFirstGoesOn) {
  SocketMachine m;
  const std::string marker = m.root.path() + "/installed";
  const std::string installer =
      stamped_script(m.maker, "echo \"$@\" > " + marker + ".tmp && mv " + marker + ".tmp " + marker, "1.0.5", "VarNo Setup");
  const std::string go = m.root.path() + "/go";
  // The first install sends its length and all but its last byte, then waits for the test's word.
  wire::Bytes head = install_head(static_cast<std::uint32_t>(installer.size()));
  head.insert(head.end(), installer.begin(), installer.end() - 1);
  Client first(m.installation, m.socket(), head, go, wire::Bytes{static_cast<std::uint8_t>(installer.back())});
  // Wait until the first holds the install: its folder is made before the bytes are read.
  for (auto start = std::chrono::steady_clock::now(); !fs::exists(m.pending()) && std::chrono::steady_clock::now() - start < 60s;)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(m.pending()));
  wire::Bytes second = install_head(static_cast<std::uint32_t>(installer.size()));
  second.insert(second.end(), installer.begin(), installer.end());
  Client refused(m.installation, m.socket(), second);
  EXPECT_EQ(refused.status(), "00");

  // The first one gets its last byte and goes on: checked, stored, noted for the relaunch, started.
  write_file(go, "");
  EXPECT_EQ(first.status(), "01");
  for (auto start = std::chrono::steady_clock::now(); !fs::exists(marker) && std::chrono::steady_clock::now() - start < 60s;)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(file_text(marker), "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /ALLUSERS\n");
  EXPECT_EQ(file_text(m.pending() + "/VarNo-Setup"), installer);
  EXPECT_EQ(file_text(m.pending() + "/relaunch"), "7");
  EXPECT_EQ(fs::status(m.pending()).permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace varno::service
