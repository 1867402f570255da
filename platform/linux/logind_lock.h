#pragma once
// Follows the lock of this process's login session through logind's Lock and Unlock signals on the system bus.
// Without a system bus, or without logind on it, the session simply never counts as locked.
#include <string>

#include <systemd/sd-bus.h>

namespace varno::platform {

class LogindLock {
 public:
  // Connects without waiting: the session is looked up, and its signals followed, as the bus answers.
  LogindLock();
  ~LogindLock();
  LogindLock(const LogindLock&) = delete;
  LogindLock& operator=(const LogindLock&) = delete;

  // The bus's descriptor and the events to wait for on it, for poll(2); -1 without a bus.
  [[nodiscard]] int fd() const;
  [[nodiscard]] short events() const;
  // The longest wait before process() has work of its own, in milliseconds; -1 for none.
  [[nodiscard]] int timeout_ms() const;
  // Handles everything the bus has sent; a broken bus is dropped and the session no longer counts as locked.
  void process();
  [[nodiscard]] bool locked() const { return locked_; }

 private:
  static int on_session(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int on_signal(sd_bus_message* signal, void* self, sd_bus_error* error);
  void drop();

  sd_bus* bus_ = nullptr;
  std::string session_;  // the session's object path, empty until logind has named it
  bool locked_ = false;
};

}  // namespace varno::platform
