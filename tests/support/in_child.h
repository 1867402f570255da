#pragma once
// A check run in a child of the test program, so that what it sets for the whole process (how a signal is taken)
// stays out of the test program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varno::test {

// Expects `check` to hold in a child that ends neither by a signal nor otherwise than with its answer.
template <class Check>
void expect_in_child(Check check) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(check() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace varno::test
