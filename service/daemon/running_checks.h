#pragma once
// The caller checks of the service's connections, each on a thread of its own and waited for at most the check's
// time limit. A file system that stops answering can hold a check in the kernel for as long as it is silent, and no
// thread can be ended there: such a check is refused when its limit comes, it keeps its place until it ends, and
// while one of a user's checks is held so, that user's next checks are refused without starting. So a user who
// connects again and again holds no more threads than connections. Places are counted as connections are
// (connection_room.h): so many checks at once, of those a share per user other than root, and a few kept for root.
#include <sys/types.h>

#include <memory>

#include "daemon/caller_check.h"
#include "daemon/service_settings.h"

namespace varno::service::inline daemon {

class RunningChecks {
 public:
  RunningChecks(ServiceSettings settings, CallerCheck check);

  // Whether the caller, a process of `user`, passes the check within the limit. False also when the check finds no
  // place, when it outlives the limit, and once the checks were stopped.
  [[nodiscard]] bool trusted(uid_t user, const Caller& caller);

  // Every wait ends at once, refused, and no check starts any more; the checks still running end on their own.
  void stop();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace varno::service::daemon
