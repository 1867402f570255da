#pragma once
// Starting another program that outlives the request: the update installer.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno::platform {

struct DetachedStart {
  std::vector<std::string> argv;  // argv[0] is the program's path
  bool quiet = false;             // no terminal output: standard input, output and error on /dev/null
  // A folder removed with everything in it once the program has ended.
  std::optional<std::filesystem::path> remove_when_done = std::nullopt;
};

// The executable file of that name in a folder of $PATH; none when there is none.
[[nodiscard]] std::optional<std::filesystem::path> find_program(std::string_view name);

// Starts the program in the background, in a process of its own that this process need not wait for; true when
// it is an executable file and the start went through. Nothing of the arguments is read by a shell.
[[nodiscard]] bool start_detached(const DetachedStart& start);

}  // namespace varno::platform
