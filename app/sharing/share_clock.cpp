#include "sharing/share_clock.h"

#include <QTimer>

namespace varno::app {
namespace {

class TimerAlarm final : public ShareAlarm {
 public:
  explicit TimerAlarm(std::function<void()> fire) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
  }
  void start(std::chrono::milliseconds delay, bool repeat) override {
    timer_.setSingleShot(!repeat);
    timer_.start(delay);
  }
  void stop() override { timer_.stop(); }
  [[nodiscard]] bool active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

WallTime SystemShareClock::now() const { return std::chrono::system_clock::now(); }

std::unique_ptr<ShareAlarm> SystemShareClock::alarm(std::function<void()> fire) {
  return std::make_unique<TimerAlarm>(std::move(fire));
}

}  // namespace varno::app
