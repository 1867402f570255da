#include "command_output.h"

#include <sys/wait.h>

#include <cstdio>
#include <utility>

namespace varno::test {

CommandOutput run_command(const std::string& command) {
  CommandOutput out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      out.lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) out.lines.push_back(std::move(line));
  const int status = ::pclose(pipe);
  if (status != -1 && WIFEXITED(status)) out.exit_status = WEXITSTATUS(status);
  return out;
}

}  // namespace varno::test
