#include "common/services/repeating_alarm.h"

#include <QTimer>

namespace varno::app {
namespace {

class QtAlarm final : public RepeatingAlarm {
 public:
  explicit QtAlarm(std::function<void()> fire) { QObject::connect(&timer_, &QTimer::timeout, std::move(fire)); }
  void start(std::chrono::milliseconds period) override { timer_.start(period); }
  void stop() override { timer_.stop(); }
  [[nodiscard]] bool active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<RepeatingAlarm> qtAlarm(std::function<void()> fire) { return std::make_unique<QtAlarm>(std::move(fire)); }

}  // namespace varno::app
