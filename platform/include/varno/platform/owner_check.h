#pragma once
// Whether the person at this computer is the user it runs as, confirmed by the system before something only the
// owner may allow. On Linux polkit authenticates the active user for an action of the program's own, with the
// desktop's authentication agent asking for the password.
#include <cstdint>
#include <string>
#include <string_view>

namespace varno::platform {

enum class OwnerCheck : std::uint8_t { passed, failed, notSetUp };

// The action the owner is asked to allow; its polkit policy file, the action's name and ".policy", is installed
// with the service in polkit's folder of actions.
inline constexpr std::string_view owner_action = "example.varno.allow-unattended";
inline constexpr std::string_view owner_action_folder = "/usr/share/polkit-1/actions/";

// The system bus's own socket. polkit is asked there and nowhere else: a bus named by whoever starts the program
// (DBUS_SYSTEM_BUS_ADDRESS) could answer in polkit's name.
inline constexpr std::string_view system_bus_address = "unix:path=/run/dbus/system_bus_socket";

// The bus polkit is asked on: the system bus; in test programs and the journeys' copy of the program, the bus that
// VARNO_TEST_SYSTEM_BUS names when it is set, so that tests can stand in for polkit.
[[nodiscard]] std::string owner_check_bus();

// One question to polkit: whether this process may take an action, letting polkit ask the user. Its asker waits
// for the answer, as long as the user takes, unless the question is withdrawn.
class OwnerQuestion {
 public:
  OwnerQuestion();
  OwnerQuestion(const OwnerQuestion&) = delete;
  OwnerQuestion& operator=(const OwnerQuestion&) = delete;
  ~OwnerQuestion();

  // Asks polkit on the message bus at `bus_address` and waits. `passed` when authorised; `failed` when the user
  // dismissed the question or was refused, or the question was withdrawn; `notSetUp` when nothing could ask: no
  // system bus, no polkit, an action polkit does not know, or no authentication agent on this desktop.
  [[nodiscard]] OwnerCheck ask(std::string_view action, const std::string& bus_address);
  // From any thread: polkit is told to drop the question (its agent closes the password dialog), and the waiting
  // ask, or a later one, answers `failed` at once.
  void withdraw() noexcept;

 private:
  int withdrawn_;  // an event file, readable once withdrawn
};

// A question of its own, asked and waited for.
[[nodiscard]] OwnerCheck confirm_owner(std::string_view action, const std::string& bus_address);

}  // namespace varno::platform
