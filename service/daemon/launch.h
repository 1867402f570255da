#pragma once
// Starting programs from the service: as a session's user (the capture helper, the main program after an
// update) or as root (an installer), with an environment the service builds, never its callers'.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace varno::service::inline daemon {

// A pidfd for the process with this id (close-on-exec), or -1.
[[nodiscard]] int open_pidfd(pid_t pid, unsigned flags = 0) noexcept;

// A child of the service, held by its pidfd until it has ended and been reaped.
class ChildProcess {
 public:
  ChildProcess(pid_t pid, int pidfd) noexcept : pid_(pid), pidfd_(pidfd) {}
  ChildProcess(ChildProcess&& o) noexcept;
  ChildProcess& operator=(ChildProcess&& o) noexcept;
  ~ChildProcess();

  pid_t pid() const noexcept { return pid_; }
  // Reaps the child when it has ended: true then (and from then on), its exit status in status.
  [[nodiscard]] bool reap(int* status = nullptr) noexcept;
  // Waits at most wait for the end; true when it ended (and was reaped).
  [[nodiscard]] bool wait_for(std::chrono::milliseconds wait, int* status = nullptr) noexcept;

 private:
  pid_t pid_;
  int pidfd_;
  bool reaped_ = false;
};

struct RunAs {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string user_name;  // for the supplementary groups; empty: none
};

struct Launch {
  std::string program;
  std::vector<std::string> arguments;  // after the program's name
  std::vector<std::string> environment;
  std::string folder = "/";
  RunAs as;
};

// Starts the program as the given user; the service keeps the child.
[[nodiscard]] std::expected<ChildProcess, std::string> launch(const Launch& what);

// Starts the program as the given user and lets it go: it is nobody's child in the service, so it needs no
// reaping; true when it was started.
[[nodiscard]] bool launch_and_let_go(const Launch& what);

}  // namespace varno::service::daemon
