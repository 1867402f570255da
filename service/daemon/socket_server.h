#pragma once
// The service's socket: a root-owned folder that only root may change, a socket anyone on the machine may
// connect to, of whom root and the users logged in on the machine are served, one request per connection on a
// thread of its own, at most a fixed number of connections served at once, fewer of one user other than root and
// a few kept for root alone (connection_room.h), each request's reads under a deadline.
#include <atomic>
#include <expected>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "daemon/service.h"
#include "varno/platform/local_pipes.h"

namespace varno::service::inline daemon {

// An event that wakes the accept loop; raised once, never cleared.
class StopSignal {
 public:
  StopSignal();
  StopSignal(const StopSignal&) = delete;
  ~StopSignal();
  void raise() noexcept;
  [[nodiscard]] bool raised() const noexcept { return raised_.load(); }
  int fd() const noexcept { return fd_; }

 private:
  int fd_;
  std::atomic<bool> raised_{false};
};

class ServiceSocket {
 public:
  // Creates the folder (0755) and the socket (0666). Fails when the folder is not root's alone, or when another
  // server already answers on the socket (a socket left by an ended server is replaced).
  [[nodiscard]] static std::expected<ServiceSocket, std::string> create(const std::string& path);

  ServiceSocket(ServiceSocket&& o) noexcept;
  ServiceSocket& operator=(ServiceSocket&&) = delete;
  ~ServiceSocket();
  int fd() const noexcept { return fd_; }

 private:
  ServiceSocket(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

// Serves until the stop signal is raised; then ends the connections still open, refuses the requests still waiting
// for a caller check, and waits for the connections' threads, not for the checks' (running_checks.h).
// A connection of a user without a session, one that finds every place taken or its user's share of them, or
// whose thread cannot start, is answered 0 at once.
void serve_socket(Service& service, const ServiceSocket& socket, const StopSignal& stop);

}  // namespace varno::service::daemon
