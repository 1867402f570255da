// What every test program does before its first case.
#include <stdio.h>

#include "varno/platform/broken_pipes.h"

namespace {

[[gnu::constructor]] void start_test_program() {
  // As immune to a closed pipe as the programs under test: a case whose peer program or server went away sees
  // its write fail, where SIGPIPE would end the whole program and lose the output of every case.
  varno::platform::ignore_broken_pipes();
  // CTest reads the output through a pipe, which the C library would fill in blocks: a program that dies, or is
  // killed at its time limit, would take its last lines with it. Each line goes out as it is written.
  setvbuf(stdout, nullptr, _IOLBF, 0);
}

}  // namespace
