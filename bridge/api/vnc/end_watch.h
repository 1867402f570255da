#pragma once
// The end state of a VNC session: running until the first end is recorded, then that end for good. Any number
// of tasks may wait for it, from any thread.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>

#include "async/wake.h"

namespace varno::vnc {

class EndWatch {
 public:
  static constexpr std::uint8_t running = 254;
  static constexpr std::uint8_t ended_well = 255;  // any other end is a VncFailure's number

  // Records the end unless one is recorded already; true when this call recorded it.
  bool set(std::uint8_t end);
  [[nodiscard]] std::uint8_t value() const noexcept { return value_.load(); }
  [[nodiscard]] bool ended() const noexcept { return value() != running; }

  // Completes once an end is recorded (at once when it is).
  [[nodiscard]] boost::asio::awaitable<void> wait();

 private:
  std::atomic<std::uint8_t> value_{running};
  async::Wake wake_;
};

}  // namespace varno::vnc
