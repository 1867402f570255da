#pragma once
// The service program's modes, chosen by its whole command line: the service itself (no argument), installing
// and removing it, the capture helper, and the short-lived process that presses Ctrl+Alt+Del. Nothing is printed in any mode: the exit code (0 or 1) is the answer.
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace varno::service::inline daemon {

namespace mode {
struct Service {};
struct Install {};
struct Uninstall {};
struct Helper {
  std::string token;
  std::optional<std::string> user;
};
// Started by the service as a session's user to press Ctrl+Alt+Del on the session's display.
struct CtrlAltDel {};
}  // namespace mode

using Mode = std::variant<mode::Service, mode::Install, mode::Uninstall, mode::Helper, mode::CtrlAltDel>;

// Arguments compared as whole, case-sensitive words; anything but the six forms gives none.
[[nodiscard]] std::optional<Mode> parse_arguments(const std::vector<std::string>& arguments);

// The program's arguments without its name; the exit code.
[[nodiscard]] int run_program(const std::vector<std::string>& arguments);

}  // namespace varno::service::daemon
