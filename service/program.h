#pragma once
// The service program's modes, chosen by its whole command line: the service itself (no argument), installing
// and removing it, and the capture helper. Nothing is printed in any mode: the exit code (0 or 1) is the answer.
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace varno::service {

namespace mode {
struct Service {};
struct Install {};
struct Uninstall {};
struct Helper {
  std::string token;
  std::optional<std::string> user;
};
}  // namespace mode

using Mode = std::variant<mode::Service, mode::Install, mode::Uninstall, mode::Helper>;

// Arguments compared as whole, case-sensitive words; anything but the five forms gives none.
[[nodiscard]] std::optional<Mode> parse_arguments(const std::vector<std::string>& arguments);

// The program's arguments without its name; the exit code.
[[nodiscard]] int run_program(const std::vector<std::string>& arguments);

}  // namespace varno::service
