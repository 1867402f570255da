#include "xvfb.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace varno::platform::test_support {
namespace {

using namespace std::chrono_literals;

bool accepts_clients(const std::string& display) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// A test program that crashes runs no destructor; the server it started must end with it all the same, or it
// keeps the test's output open and the test runner waits for it.
TEST(Xvfb, TheServerEndsWhenTheProcessThatStartedItIsKilled) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    auto server = Xvfb::start(64, 64);
    const std::string name = server ? server->name() + "\n" : "\n";
    if (write(fds[1], name.data(), name.size()) < 0) _exit(1);
    raise(SIGKILL);
  }
  close(fds[1]);
  std::string display;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";

  // The limit only ends a wait for a server that never goes.
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (accepts_clients(display) && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(accepts_clients(display));
}

}  // namespace
}  // namespace varno::platform::test_support
