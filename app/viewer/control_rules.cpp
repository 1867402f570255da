#include "viewer/control_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varno::app {

std::optional<QPointF> pictureFraction(QPointF local, QSizeF size) {
  if (!(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
  return QPointF(std::clamp(local.x() / size.width(), 0.0, 1.0), std::clamp(local.y() / size.height(), 0.0, 1.0));
}

MouseStep mouseStep(int last, int now) {
  const int changed = last ^ now;
  if (changed == 0) return {true, {}};
  MouseStep step{false, {}};
  for (const auto& [bit, button] : {std::pair{1, api::PointerButton::left}, std::pair{2, api::PointerButton::right},
                                   std::pair{4, api::PointerButton::middle}}) {
    if ((changed & bit) != 0) step.changes.push_back({button, (now & bit) != 0});
  }
  return step;
}

std::optional<api::TouchKind> touchKindOf(QEventPoint::State state) {
  switch (state) {
    case QEventPoint::State::Pressed: return api::TouchKind::down;
    case QEventPoint::State::Updated: return api::TouchKind::move;
    case QEventPoint::State::Released: return api::TouchKind::up;
    default: return std::nullopt;
  }
}

double wheelScale(bool mac_sharer, double device_pixel_ratio, int lines_per_notch) {
  const double base = mac_sharer ? 12.0 : 1.2;
  return base * device_pixel_ratio * 3.0 / std::max(lines_per_notch, 1);
}

WheelSteps wheelSteps(QPoint angle_delta, double scale, int limit) {
  const auto step = [&](double amount) {
    return static_cast<int>(std::clamp(std::round(amount * scale), -static_cast<double>(limit),
                                       static_cast<double>(limit)));
  };
  return {step(-angle_delta.x()), step(angle_delta.y())};
}

bool forwardsLanguage(bool keyboard_allowed, bool in_front, bool focused,
                      std::optional<std::chrono::microseconds> since_front) {
  return keyboard_allowed && in_front && focused && (!since_front || *since_front >= language_settle);
}

bool takesKeysBack(int key, Qt::KeyboardModifiers modifiers) {
  return key == Qt::Key_Home && (modifiers & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::AltModifier);
}

}  // namespace varno::app
