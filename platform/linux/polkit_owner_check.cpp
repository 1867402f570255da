#include "varno/platform/owner_check.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <systemd/sd-bus.h>

namespace varno::platform {

namespace {

// polkit's flag that lets it ask the user through the desktop's authentication agent.
constexpr std::uint32_t allow_user_interaction = 1;

// This process's start time in clock ticks since boot (field 22 of /proc/self/stat), which polkit uses with the
// process id to tell this process from a later one with the same id.
std::optional<std::uint64_t> start_time() {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses; the fields after it start behind its last ')'.
  const auto end = stat.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(end + 1));
  std::string field;
  for (int n = 3; n <= 22; ++n)
    if (!(fields >> field)) return std::nullopt;
  try {
    return std::stoull(field);
  } catch (...) {
    return std::nullopt;
  }
}

struct BusOwner {
  sd_bus* bus = nullptr;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~BusOwner() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(bus);
  }
};

}  // namespace

OwnerCheck confirm_owner(std::string_view action, const std::string& bus_address) {
  const auto started = start_time();
  if (!started) return OwnerCheck::notSetUp;
  BusOwner b;
  const std::string action_id(action);
  // CheckAuthorization(subject (sa{sv}), action_id s, details a{ss}, flags u, cancellation_id s) -> (bba{ss})
  const bool built =
      sd_bus_new(&b.bus) >= 0 && sd_bus_set_address(b.bus, bus_address.c_str()) >= 0 &&
      sd_bus_set_bus_client(b.bus, 1) >= 0 && sd_bus_start(b.bus) >= 0 &&
      sd_bus_message_new_method_call(b.bus, &b.call, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                     "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization") >= 0 &&
      sd_bus_message_open_container(b.call, 'r', "sa{sv}") >= 0 &&
      sd_bus_message_append(b.call, "s", "unix-process") >= 0 &&
      sd_bus_message_append(b.call, "a{sv}", 3, "pid", "u", static_cast<std::uint32_t>(::getpid()), "start-time", "t",
                            *started, "uid", "i", static_cast<std::int32_t>(::getuid())) >= 0 &&
      sd_bus_message_close_container(b.call) >= 0 &&
      sd_bus_message_append(b.call, "sa{ss}us", action_id.c_str(), 0, allow_user_interaction, "") >= 0;
  if (!built) return OwnerCheck::notSetUp;
  // The user may take as long as they like over the password: no time-out.
  if (sd_bus_call(b.bus, b.call, UINT64_MAX, &b.error, &b.reply) < 0) return OwnerCheck::notSetUp;
  int authorized = 0;
  int challenge = 0;
  if (sd_bus_message_enter_container(b.reply, 'r', "bba{ss}") < 0 ||
      sd_bus_message_read(b.reply, "bb", &authorized, &challenge) < 0)
    return OwnerCheck::notSetUp;
  if (authorized) return OwnerCheck::passed;
  // Not authorised but obtainable: nothing was there to ask the user.
  return challenge ? OwnerCheck::notSetUp : OwnerCheck::failed;
}

}  // namespace varno::platform
