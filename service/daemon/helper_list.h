#pragma once
// The capture helpers this service started and that may still run. Ended helpers are reaped (so their ids stay
// theirs until then) whenever the list is used, and the list holds at most a fixed number of running helpers.
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "daemon/launch.h"
#include "daemon/sessions.h"

namespace varno::service::inline daemon {

class HelperList {
 public:
  explicit HelperList(std::size_t capacity) : capacity_(capacity) {}

  // Whether another helper may be added now. Starts run outside the lock, so starts under way at the same
  // moment may each add one more: the list never holds more than its capacity plus the connections served.
  [[nodiscard]] bool has_room();
  void add(ChildProcess helper, SessionInfo session);
  // The session of the running helper with this id; none when no running helper of this service has it.
  [[nodiscard]] std::optional<SessionInfo> running_helper(pid_t pid);
  [[nodiscard]] std::size_t size();

 private:
  struct Entry {
    ChildProcess process;
    SessionInfo session;
  };
  void reap();  // under lock_

  std::mutex lock_;
  std::size_t capacity_;
  std::vector<Entry> entries_;
};

}  // namespace varno::service::daemon
