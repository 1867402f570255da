#pragma once
// Drawing of the product mark: a small face on a rounded tile, in one of three animations at animation value
// t (0 to 1). Everything is drawn in a 100 × 100 design square scaled to the target.
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <chrono>

namespace varno::app {

enum class LoadingKind { working, person, answer };

// One animation period of each kind.
[[nodiscard]] std::chrono::milliseconds mark_period(LoadingKind kind);

// The outline that the running light follows, in design units.
[[nodiscard]] QPainterPath light_track();

// The animation's effect at t, in design units: the eyes' offset, the nod (0 to 1) and the eye height factor.
struct MarkPose {
  QPointF eye_offset;
  double nod = 0;
  double blink = 1;
};
[[nodiscard]] MarkPose mark_pose(LoadingKind kind, double t, bool still);

void paint_mark(QPainter& painter, QSizeF size, LoadingKind kind, double t, bool still);

}  // namespace varno::app
