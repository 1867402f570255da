#pragma once
// A repeating alarm of the models, behind one seam: the program runs Qt's timers, a test fires the
// alarms itself.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace varno::app {

class RepeatingAlarm {
 public:
  virtual ~RepeatingAlarm() = default;
  // Runs the alarm's action every `period` on the UI's loop until stopped; starting again restarts it. A period
  // that is not positive would run the action on every pass of the loop, thousands of times a second: it is
  // refused, and the alarm left as it was.
  [[nodiscard]] std::expected<void, std::string> start(std::chrono::milliseconds period);
  virtual void stop() = 0;
  [[nodiscard]] virtual bool active() const = 0;

 private:
  // Starts the alarm with a period start() accepted. Qt's alarms run a period longer than Qt's timers hold (about
  // 24.8 days) at that longest period.
  virtual void run(std::chrono::milliseconds period) = 0;
};

using AlarmMaker = std::function<std::unique_ptr<RepeatingAlarm>(std::function<void()> fire)>;

// Alarms on Qt's timers.
[[nodiscard]] std::unique_ptr<RepeatingAlarm> qtAlarm(std::function<void()> fire);

}  // namespace varno::app
