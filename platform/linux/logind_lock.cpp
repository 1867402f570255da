#include "logind_lock.h"

#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace varno::platform {

namespace {

constexpr const char* logind = "org.freedesktop.login1";
constexpr const char* session_interface = "org.freedesktop.login1.Session";

}  // namespace

// The signals are watched before the session is asked for, so that none sent after logind's answer is missed;
// the system bus address comes from DBUS_SYSTEM_BUS_ADDRESS where it is set.
LogindLock::LogindLock() {
  if (sd_bus_open_system(&bus_) < 0) {
    bus_ = nullptr;
    return;
  }
  for (const char* member : {"Lock", "Unlock"}) {
    if (sd_bus_match_signal_async(bus_, nullptr, logind, nullptr, session_interface, member, on_signal, nullptr,
                                  this) < 0) {
      drop();
      return;
    }
  }
  if (sd_bus_call_method_async(bus_, nullptr, logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                               "GetSessionByPID", on_session, this, "u", static_cast<std::uint32_t>(::getpid())) < 0)
    drop();
}

LogindLock::~LogindLock() { drop(); }

int LogindLock::fd() const { return bus_ ? sd_bus_get_fd(bus_) : -1; }

short LogindLock::events() const {
  const int e = bus_ ? sd_bus_get_events(bus_) : 0;
  return static_cast<short>(e > 0 ? e : 0);
}

int LogindLock::timeout_ms() const {
  std::uint64_t until = 0;
  if (!bus_ || sd_bus_get_timeout(bus_, &until) <= 0 || until == UINT64_MAX) return -1;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t now_us = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
  return until <= now_us ? 0 : static_cast<int>((until - now_us + 999) / 1000);
}

void LogindLock::process() {
  if (!bus_) return;
  int r = 0;
  while ((r = sd_bus_process(bus_, nullptr)) > 0) {}
  if (r < 0) drop();
}

// No session (a process outside any login session) or no logind: there is nothing to follow.
int LogindLock::on_session(sd_bus_message* reply, void* self, sd_bus_error*) {
  auto* lock = static_cast<LogindLock*>(self);
  const char* path = nullptr;
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "o", &path) < 0 || !path)
    return 0;
  lock->session_ = path;
  return 0;
}

int LogindLock::on_signal(sd_bus_message* signal, void* self, sd_bus_error*) {
  auto* lock = static_cast<LogindLock*>(self);
  const char* path = sd_bus_message_get_path(signal);
  if (lock->session_.empty() || !path || lock->session_ != path) return 0;
  lock->locked_ = sd_bus_message_is_signal(signal, session_interface, "Lock") > 0;
  return 0;
}

void LogindLock::drop() {
  bus_ = sd_bus_flush_close_unref(bus_);
  session_.clear();
  locked_ = false;
}

}  // namespace varno::platform
