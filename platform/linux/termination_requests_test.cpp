#include "varno/platform/termination_requests.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include "in_child.h"

namespace varno::platform {
namespace {

bool readable(int descriptor) {
  pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
  return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

// A signal that a thread raises for itself is handled before raise returns.
TEST(TerminationRequests, SigtermNoLongerEndsTheProgramButAsksItToQuit) {
  struct Case {
    const char* name;
    int signals;
  };
  // Far more signals than the pipe holds bytes: the handler never blocks on a full pipe.
  for (const auto& c : {Case{"none", 0}, Case{"one", 1}, Case{"two", 2}, Case{"a flood", 100000}}) {
    SCOPED_TRACE(c.name);
    test::expect_in_child([&c] {
      const auto requests = take_termination_requests();
      if (!requests || readable(*requests)) return false;
      for (int i = 0; i < c.signals; ++i) ::raise(SIGTERM);
      return readable(*requests) == (c.signals > 0);
    });
  }
}

}  // namespace
}  // namespace varno::platform
