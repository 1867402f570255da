#pragma once
// Runs a peer program for a test and collects what it printed.
#include <string>
#include <vector>

namespace varno::test {

struct CommandOutput {
  std::vector<std::string> lines;  // standard output, one entry per line, without the line ends
  int exit_status = -1;            // -1 when the command could not start or did not exit by itself
};

// Runs `command` through /bin/sh and waits for it to end; its standard error goes to the test's own.
[[nodiscard]] CommandOutput run_command(const std::string& command);

}  // namespace varno::test
