#pragma once
// A repeating alarm of the models, behind one seam: the program runs Qt's timers, a test fires the
// alarms itself.
#include <chrono>
#include <functional>
#include <memory>

namespace varno::app {

class RepeatingAlarm {
 public:
  virtual ~RepeatingAlarm() = default;
  // Runs the alarm's action every `period` on the UI's loop until stopped; starting again restarts it. Qt's alarms
  // run a period longer than Qt's timers hold (about 24.8 days) at that longest period, and a negative one at once.
  virtual void start(std::chrono::milliseconds period) = 0;
  virtual void stop() = 0;
  [[nodiscard]] virtual bool active() const = 0;
};

using AlarmMaker = std::function<std::unique_ptr<RepeatingAlarm>(std::function<void()> fire)>;

// Alarms on Qt's timers.
[[nodiscard]] std::unique_ptr<RepeatingAlarm> qtAlarm(std::function<void()> fire);

}  // namespace varno::app
