#pragma once
// A write into a pipe whose reading end is closed, as to a peer program that has gone.
#include <unistd.h>

#include <cerrno>

namespace varno::test {

// True when the write failed with EPIPE; a process that leaves SIGPIPE at its default never returns from it.
inline bool write_to_a_closed_pipe_fails() {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  ::close(ends[0]);
  const bool failed = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
  ::close(ends[1]);
  return failed;
}

}  // namespace varno::test
