#include "varno/platform/owner_check.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
  ~BusOwner() {
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(bus);
  }
};

// What polkit answered, once it has.
struct Answer {
  std::optional<OwnerCheck> check;
};

int on_answer(sd_bus_message* reply, void* answer_pointer, sd_bus_error*) {
  auto& answer = *static_cast<Answer*>(answer_pointer);
  int authorized = 0;
  int challenge = 0;
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_enter_container(reply, 'r', "bba{ss}") < 0 ||
      sd_bus_message_read(reply, "bb", &authorized, &challenge) < 0) {
    answer.check = OwnerCheck::notSetUp;
  } else if (authorized) {
    answer.check = OwnerCheck::passed;
  } else {
    // Not authorised but obtainable: nothing was there to ask the user.
    answer.check = challenge ? OwnerCheck::notSetUp : OwnerCheck::failed;
  }
  return 0;
}

// The next wake-up the bus wants, in milliseconds for poll; -1 for none.
int bus_wait_ms(sd_bus* bus) {
  std::uint64_t until = 0;
  if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t now_us = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
  return until <= now_us ? 0 : static_cast<int>(std::min<std::uint64_t>((until - now_us + 999) / 1000, 60'000));
}

// Each question of this process has its own cancellation id.
std::string next_cancellation_id() {
  static std::atomic<std::uint64_t> count{0};
  return "varno-owner-" + std::to_string(::getpid()) + "-" + std::to_string(count.fetch_add(1) + 1);
}

}  // namespace

OwnerQuestion::OwnerQuestion() : withdrawn_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

OwnerQuestion::~OwnerQuestion() {
  if (withdrawn_ >= 0) ::close(withdrawn_);
}

void OwnerQuestion::withdraw() noexcept {
  const std::uint64_t one = 1;
  if (withdrawn_ >= 0) (void)!::write(withdrawn_, &one, sizeof one);
}

OwnerCheck OwnerQuestion::ask(std::string_view action, const std::string& bus_address) {
  const auto started = start_time();
  if (!started || withdrawn_ < 0) return OwnerCheck::notSetUp;
  BusOwner b;
  const std::string action_id(action);
  const std::string cancellation_id = next_cancellation_id();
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
      sd_bus_message_append(b.call, "sa{ss}us", action_id.c_str(), 0, allow_user_interaction,
                            cancellation_id.c_str()) >= 0;
  if (!built) return OwnerCheck::notSetUp;
  Answer answer;
  // The user may take as long as they like over the password: no time-out, only the withdrawal.
  if (sd_bus_call_async(b.bus, nullptr, b.call, on_answer, &answer, UINT64_MAX) < 0) return OwnerCheck::notSetUp;
  while (!answer.check) {
    const int processed = sd_bus_process(b.bus, nullptr);
    if (processed < 0) return OwnerCheck::notSetUp;
    if (processed > 0) continue;
    pollfd waits[2] = {{.fd = sd_bus_get_fd(b.bus), .events = static_cast<short>(sd_bus_get_events(b.bus)), .revents = 0},
                       {.fd = withdrawn_, .events = POLLIN, .revents = 0}};
    if (::poll(waits, 2, bus_wait_ms(b.bus)) < 0 && errno != EINTR) return OwnerCheck::notSetUp;
    if (waits[1].revents & POLLIN) {
      // polkit closes the agent's dialog; its answer to the question is not waited for.
      (void)sd_bus_call_method(b.bus, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                               "org.freedesktop.PolicyKit1.Authority", "CancelCheckAuthorization", nullptr, nullptr,
                               "s", cancellation_id.c_str());
      return OwnerCheck::failed;
    }
  }
  return *answer.check;
}

OwnerCheck confirm_owner(std::string_view action, const std::string& bus_address) {
  return OwnerQuestion().ask(action, bus_address);
}

}  // namespace varno::platform
