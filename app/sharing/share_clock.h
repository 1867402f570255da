#pragma once
// The time a share reads and the alarms it sets, behind one seam: the program runs on the system clock and Qt's
// timers, a test on a clock it moves itself.
#include <chrono>
#include <functional>
#include <memory>

namespace varno::app {

using WallTime = std::chrono::system_clock::time_point;

// One alarm: fires once after the delay it was started with, or every period when repeating. Starting it again
// replaces the earlier start; destroying it cancels it.
class ShareAlarm {
 public:
  virtual ~ShareAlarm() = default;
  virtual void start(std::chrono::milliseconds delay, bool repeat) = 0;
  virtual void stop() = 0;
  [[nodiscard]] virtual bool active() const = 0;
};

class ShareClock {
 public:
  virtual ~ShareClock() = default;
  [[nodiscard]] virtual WallTime now() const = 0;
  // The alarm runs `fire` on the UI's loop; the alarm must not outlive the clock.
  [[nodiscard]] virtual std::unique_ptr<ShareAlarm> alarm(std::function<void()> fire) = 0;
};

// The system clock with Qt timers.
class SystemShareClock final : public ShareClock {
 public:
  [[nodiscard]] WallTime now() const override;
  [[nodiscard]] std::unique_ptr<ShareAlarm> alarm(std::function<void()> fire) override;
};

}  // namespace varno::app
