#include "varno/platform/broken_pipes.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "closed_pipe.h"
#include "in_child.h"

namespace varno::platform {
namespace {

volatile sig_atomic_t handled = 0;
void note_broken_pipe(int) { handled = 1; }

struct Case {
  const char* name;
  void (*handler)(int);  // the process's own setting before the call
  bool handler_runs;
};

// Each case runs in a child that starts from the setting of a fresh program or from a handler of its own, so
// that the test program's setting stays as it is.
TEST(BrokenPipes, AWriteToABrokenPipeFailsAndAHandlerOfTheProcessIsKept) {
  const Case cases[] = {
      {"the default", SIG_DFL, false},
      {"a handler of the process", note_broken_pipe, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::expect_in_child([&c] {
      ::signal(SIGPIPE, c.handler);
      ignore_broken_pipes();
      const bool failed = test::write_to_a_closed_pipe_fails();
      return failed && (handled == 1) == c.handler_runs;
    });
  }
}

}  // namespace
}  // namespace varno::platform
