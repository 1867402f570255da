#include "common/services/repeating_alarm.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace varno::app {
namespace {

class QtAlarm final : public RepeatingAlarm {
 public:
  explicit QtAlarm(std::function<void()> fire) { QObject::connect(&timer_, &QTimer::timeout, std::move(fire)); }
  // Qt's timers hold a period of up to about 24.8 days, in an int of milliseconds: a longer one would wrap to a
  // negative period (no timer at all) or a short one. It runs at that longest period instead.
  void run(std::chrono::milliseconds period) override {
    timer_.start(std::min<std::chrono::milliseconds::rep>(period.count(), std::numeric_limits<int>::max()));
  }
  void stop() override { timer_.stop(); }
  [[nodiscard]] bool active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

std::expected<void, std::string> RepeatingAlarm::start(std::chrono::milliseconds period) {
  if (period <= std::chrono::milliseconds::zero()) return std::unexpected(std::string("alarm period is not positive"));
  run(period);
  return {};
}

std::unique_ptr<RepeatingAlarm> qtAlarm(std::function<void()> fire) { return std::make_unique<QtAlarm>(std::move(fire)); }

}  // namespace varno::app
