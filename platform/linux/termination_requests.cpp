#include "varno/platform/termination_requests.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace varno::platform {
namespace {

int requests_written = -1;

// Only what a signal handler may do: one write that never blocks, errno as the interrupted code left it. A full
// pipe holds a request already.
void note_termination(int) {
  const int kept = errno;
  const char request = 't';
  (void)::write(requests_written, &request, 1);
  errno = kept;
}

}  // namespace

std::expected<int, std::string> take_termination_requests() noexcept {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return std::unexpected(std::string("cannot make a pipe"));
  requests_written = ends[1];
  struct sigaction take {};
  take.sa_handler = note_termination;
  take.sa_flags = SA_RESTART;
  sigemptyset(&take.sa_mask);
  if (::sigaction(SIGTERM, &take, nullptr) != 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    requests_written = -1;
    return std::unexpected(std::string("cannot take the termination signal"));
  }
  return ends[0];
}

}  // namespace varno::platform
