#pragma once
// The test signalling server (with its relay) as a process of its own: the core carries the same protocol
// descriptions as the server, and one process can register them only once.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace varno::test {

class SignalServerProcess {
 public:
  // `arguments` go to the program as they are (see signal_server_main.cpp).
  explicit SignalServerProcess(const char* program, std::vector<std::string> arguments = {}) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) throw std::runtime_error("the signalling server did not start");
    // Its first line is its URL.
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') url_.push_back(c);
    ::close(out[0]);
    if (url_.empty()) throw std::runtime_error("the signalling server gave no address");
  }
  ~SignalServerProcess() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  SignalServerProcess(const SignalServerProcess&) = delete;
  SignalServerProcess& operator=(const SignalServerProcess&) = delete;

  [[nodiscard]] const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

}  // namespace varno::test
