#include "daemon/launch.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace varno::service::inline daemon {
namespace {

// Everything the child needs, made before fork: after it only system calls run.
struct Prepared {
  std::vector<std::string> argv_text, env_text;
  std::vector<char*> argv, env;
  std::vector<gid_t> groups;
  const Launch* what = nullptr;
};

Prepared prepare(const Launch& what) {
  Prepared p;
  p.what = &what;
  p.argv_text.push_back(what.program);
  p.argv_text.insert(p.argv_text.end(), what.arguments.begin(), what.arguments.end());
  p.env_text = what.environment;
  for (auto& a : p.argv_text) p.argv.push_back(a.data());
  p.argv.push_back(nullptr);
  for (auto& e : p.env_text) p.env.push_back(e.data());
  p.env.push_back(nullptr);
  if (!what.as.user_name.empty()) {
    int count = 32;
    p.groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(what.as.user_name.c_str(), what.as.gid, p.groups.data(), &count) < 0) {
      p.groups.resize(static_cast<std::size_t>(count));
      if (getgrouplist(what.as.user_name.c_str(), what.as.gid, p.groups.data(), &count) < 0) count = 0;
    }
    p.groups.resize(static_cast<std::size_t>(count));
  }
  if (p.groups.empty()) p.groups.push_back(what.as.gid);
  return p;
}

// report, when given, gets one byte when the program could not be started.
[[noreturn]] void become_and_exec(const Prepared& p, int report = -1) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The service sets broken-pipe signals aside; a set-aside signal stays so across exec, and the program started
  // gets the default every program starts with.
  signal(SIGPIPE, SIG_DFL);
  // Groups first: once the user id is dropped they can no longer be changed.
  const auto& as = p.what->as;
  if (setgroups(p.groups.size(), p.groups.data()) == 0 && setresgid(as.gid, as.gid, as.gid) == 0 &&
      setresuid(as.uid, as.uid, as.uid) == 0 && chdir(p.what->folder.c_str()) == 0)
    execve(p.what->program.c_str(), p.argv.data(), p.env.data());
  if (report >= 0) (void)!::write(report, "x", 1);
  _exit(127);
}

}  // namespace

int open_pidfd(pid_t pid, unsigned flags) noexcept {
  // Called through syscall: this C library's declaration lacks C linkage for C++.
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, flags));
}

ChildProcess::ChildProcess(ChildProcess&& o) noexcept
    : pid_(o.pid_), pidfd_(std::exchange(o.pidfd_, -1)), reaped_(o.reaped_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
  if (this != &o) {
    if (pidfd_ >= 0) ::close(pidfd_);
    pid_ = o.pid_;
    pidfd_ = std::exchange(o.pidfd_, -1);
    reaped_ = o.reaped_;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool ChildProcess::reap(int* status) noexcept {
  if (reaped_) return true;
  siginfo_t info{};
  if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG) != 0) return false;
  if (info.si_pid == 0) return false;
  reaped_ = true;
  if (status) *status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  return true;
}

bool ChildProcess::wait_for(std::chrono::milliseconds wait, int* status) noexcept {
  if (reap(status)) return true;
  pollfd p{.fd = pidfd_, .events = POLLIN, .revents = 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
  return reap(status);
}

// Whether the program of a child that reports through this pipe was started: the pipe closes without a byte at
// the exec (close-on-exec), or carries one when the child could not get there.
bool exec_succeeded(int report) {
  char failed = 0;
  ssize_t n;
  while ((n = ::read(report, &failed, 1)) < 0 && errno == EINTR) {
  }
  ::close(report);
  return n == 0;
}

std::expected<ChildProcess, std::string> launch(const Launch& what) {
  const Prepared p = prepare(what);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected("cannot start a process");
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return std::unexpected("cannot start a process");
  }
  if (pid == 0) become_and_exec(p, report[1]);
  ::close(report[1]);
  // The child is not reaped yet, so its id cannot have been reused.
  ChildProcess child(pid, open_pidfd(pid, 0));
  if (!exec_succeeded(report[0])) {
    (void)child.wait_for(std::chrono::seconds(60));
    return std::unexpected("the program could not be started");
  }
  return child;
}

bool launch_and_let_go(const Launch& what) {
  const Prepared p = prepare(what);
  // The program runs as a grandchild whose parent ends at once; it then belongs to init, which reaps it. A pipe
  // tells whether the exec succeeded.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (pid == 0) {
    ::close(report[0]);
    const pid_t grandchild = ::fork();
    if (grandchild < 0) _exit(1);
    if (grandchild == 0) become_and_exec(p, report[1]);
    _exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return exec_succeeded(report[0]) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace varno::service::daemon
