#pragma once
// Where the floating tools' circle, bar and More panel go in the area over the remote picture (a desktop window
// has no system insets): the circle rests at an edge at a stored height, a drag moves it within the area, and a
// drop snaps it to the side its centre is on.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace varno::app::circle {

inline constexpr double size = 56;
inline constexpr double margin = 12;
inline constexpr double bar_width = 64;
inline constexpr double bar_gap = 10;
inline constexpr double bar_button = 52;
inline constexpr double more_width = 340;

// The circle's top-left at rest.
[[nodiscard]] QPointF rest(bool on_right, double height_fraction, QSizeF area);
// The circle's top-left after a drag by `delta`, kept inside the area.
[[nodiscard]] QPointF dragged(QPointF from, QPointF delta, QSizeF area);

struct Snap {
  bool on_right = true;
  double height_fraction = 0.62;
  bool operator==(const Snap&) const = default;
};
// The place a circle dropped with its top-left at `drop` rests at: the right side only when its centre is past
// the middle; a zero-high area keeps the height it had.
[[nodiscard]] Snap snap(QPointF drop, QSizeF area, double height_fraction);

// The bar of `buttons` tool buttons (the More button counted) beside a circle at `circle_at`: above it when it
// fits, else below, else centred in the height beside the circle. The rectangle's height is the most the bar
// may take; taller content scrolls.
[[nodiscard]] QRectF bar(QPointF circle_at, bool on_right, int buttons, QSizeF area);
// The band the More panel is centred in, beside the bar on its inner side.
[[nodiscard]] QRectF moreBand(const QRectF& bar, bool on_right, QSizeF area);

}  // namespace varno::app::circle
