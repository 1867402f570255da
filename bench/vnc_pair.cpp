#include "vnc_pair.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "free_port.h"

namespace varno::bench {
namespace {

pid_t spawn_quietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

bool listens(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Killed outright: x11vnc, asked to end while its client leaves, can hang in its own clean-up for good.
void end(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

VncPair::VncPair(const std::string& served_display, const std::string& viewer_display) {
  const std::uint16_t port = test::free_port();
  server_ = spawn_quietly({"x11vnc", "-display", served_display, "-rfbport", std::to_string(port), "-localhost",
                           "-nopw", "-shared", "-forever", "-norc", "-quiet"});
  if (server_ <= 0) return;
  bool up = false;
  for (const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       !up && std::chrono::steady_clock::now() < limit;) {
    up = listens(port);
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!up) return;
  relay_ = std::make_unique<CountingRelay>(port);
  viewer_ = spawn_quietly({"xtigervncviewer", "-display", viewer_display, "-FullScreen", "-AlertOnFatalError=0",
                           "127.0.0.1::" + std::to_string(relay_->port())});
}

VncPair::~VncPair() {
  end(viewer_);
  relay_.reset();
  end(server_);
}

}  // namespace varno::bench
