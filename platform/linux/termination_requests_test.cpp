#include "varno/platform/termination_requests.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varno::platform {
namespace {

bool readable(int descriptor) {
  pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
  return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

// Each case runs in a child, so that the test program's own setting stays as it is. A signal raised by the thread
// itself is handled before raise returns.
TEST(TerminationRequests, SigtermNoLongerEndsTheProgramButAsksItToQuit) {
  struct Case {
    const char* name;
    int signals;
  };
  // Far more signals than the pipe holds bytes: the handler never blocks on a full pipe.
  for (const auto& c : {Case{"none", 0}, Case{"one", 1}, Case{"two", 2}, Case{"a flood", 100000}}) {
    SCOPED_TRACE(c.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const auto requests = take_termination_requests();
      if (!requests || readable(*requests)) _exit(2);
      for (int i = 0; i < c.signals; ++i) ::raise(SIGTERM);
      _exit(readable(*requests) == (c.signals > 0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

}  // namespace
}  // namespace varno::platform
