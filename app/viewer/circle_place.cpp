#include "viewer/circle_place.h"

#include <algorithm>

namespace varno::app::circle {

QPointF rest(bool on_right, double height_fraction, QSizeF area) {
  const double left = on_right ? area.width() - size - margin : margin;
  const double lowest = std::max(margin, area.height() - size - margin);
  return {left, std::clamp(height_fraction * area.height() - size / 2, margin, lowest)};
}

QPointF dragged(QPointF from, QPointF delta, QSizeF area) {
  const QPointF to = from + delta;
  return {std::clamp(to.x(), 0.0, std::max(0.0, area.width() - size)),
          std::clamp(to.y(), 0.0, std::max(0.0, area.height() - size))};
}

Snap snap(QPointF drop, QSizeF area, double height_fraction) {
  Snap s{.on_right = drop.x() + size / 2 > area.width() / 2, .height_fraction = height_fraction};
  if (area.height() != 0) s.height_fraction = std::clamp((drop.y() + size / 2) / area.height(), 0.0, 1.0);
  return s;
}

QRectF bar(QPointF circle_at, bool on_right, int buttons, QSizeF area) {
  const double expected = buttons * bar_button + 54 + 17 + 60;
  double left = on_right ? area.width() - bar_width - 16 : 16;
  double top = circle_at.y() - expected - bar_gap;
  if (top < margin) top = circle_at.y() + size + bar_gap;
  if (top + expected > area.height() - margin) {
    top = std::max((area.height() - expected) / 2, margin);
    left = on_right ? circle_at.x() - bar_width - bar_gap : circle_at.x() + size + bar_gap;
  }
  return {left, top, bar_width, std::max(area.height() - top - margin, 120.0)};
}

QRectF moreBand(const QRectF& bar, bool on_right, QSizeF area) {
  const double left = on_right ? bar.left() - bar_gap - more_width : bar.left() + bar_width + bar_gap;
  return {left, margin, more_width, std::max(0.0, area.height() - 2 * margin)};
}

}  // namespace varno::app::circle
