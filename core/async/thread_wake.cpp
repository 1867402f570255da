#include "async/thread_wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace varno::async {

ThreadWake::ThreadWake() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThreadWake::~ThreadWake() {
  if (fd_ >= 0) ::close(fd_);
}

void ThreadWake::signal() const noexcept {
  const std::uint64_t one = 1;
  // A full counter already holds a signal; nothing else can fail on a valid eventfd.
  if (fd_ >= 0) (void)::write(fd_, &one, sizeof one);
}

void ThreadWake::clear() const noexcept {
  std::uint64_t count = 0;
  if (fd_ >= 0) (void)::read(fd_, &count, sizeof count);
}

bool ThreadWake::wait_for(std::chrono::milliseconds timeout) const noexcept {
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, std::numeric_limits<int>::max());
  pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
  return ::poll(&p, 1, static_cast<int>(ms)) > 0 && (p.revents & POLLIN);
}

}  // namespace varno::async
