#pragma once
// Wakes one plain thread that sleeps until something happens, possibly while it also waits on a descriptor of
// its own (the capture thread waits on the X connection and this together). Any thread may signal; a signal
// given while nobody waits is kept until cleared, so a waiter that clears, looks at its state and then waits
// never misses a change made after its look. Built on an eventfd; should the system have none to give, waits
// simply run their full time.
#include <chrono>

namespace varno::async {

class ThreadWake {
 public:
  ThreadWake();
  ~ThreadWake();
  ThreadWake(const ThreadWake&) = delete;
  ThreadWake& operator=(const ThreadWake&) = delete;

  void signal() const noexcept;
  // Forgets the signals given so far.
  void clear() const noexcept;
  // Ends at a signal (true) or after timeout (false); the signal stays until cleared.
  bool wait_for(std::chrono::milliseconds timeout) const noexcept;
  // Readable while a signal is kept; -1 without a descriptor.
  [[nodiscard]] int fd() const noexcept { return fd_; }

 private:
  int fd_;
};

}  // namespace varno::async
