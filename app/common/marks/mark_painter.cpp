#include "common/marks/mark_painter.h"

#include <QColor>
#include <QLineF>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace varno::app {
namespace {

const QColor tile_colour(0xFF0B7A84);
const QColor light_colour(0xFF8FDCE2);

// Linear from `from` to `to` as x runs from x0 to x1.
double ramp(double x, double x0, double x1, double from, double to) {
  return from + (to - from) * (x - x0) / (x1 - x0);
}

double blink_factor(double t) {
  if (t < 0.36 || t >= 0.54) return 1;
  if (t < 0.41) return ramp(t, 0.36, 0.41, 1, 0.1);
  if (t < 0.46) return ramp(t, 0.41, 0.46, 0.1, 1);
  if (t < 0.50) return ramp(t, 0.46, 0.50, 1, 0.1);
  return ramp(t, 0.50, 0.54, 0.1, 1);
}

// The light's track as a polyline, with each corner's distance along it from the start, made once: the light needs
// fifty points on the track every frame, and measuring the curves again for each took most of a frame's time.
struct FlatTrack {
  QPolygonF points;
  std::vector<double> along;
};

const FlatTrack& flat_track() {
  static const FlatTrack track = [] {
    // Flattened at 64 times the design size, so that the polyline stays far under a pixel off the curves.
    constexpr double fine = 64;
    FlatTrack flat;
    for (const QPointF& fine_point : light_track().toFillPolygon(QTransform::fromScale(fine, fine))) {
      const QPointF point = fine_point / fine;
      flat.along.push_back(flat.points.empty() ? 0 : flat.along.back() + QLineF(flat.points.back(), point).length());
      flat.points.append(point);
    }
    return flat;
  }();
  return track;
}

double track_length() { return flat_track().along.back(); }

// The point `length` along the track from its start, going round as often as it takes.
QPointF point_at_length(double length) {
  const FlatTrack& track = flat_track();
  length = std::fmod(length, track_length());
  if (length < 0) length += track_length();
  const auto after = std::upper_bound(track.along.begin(), track.along.end(), length);
  if (after == track.along.end()) return track.points.back();
  const auto i = after - track.along.begin();
  const double span = track.along[i] - track.along[i - 1];
  const double share = span > 0 ? (length - track.along[i - 1]) / span : 0;
  return track.points[i - 1] + (track.points[i] - track.points[i - 1]) * share;
}

void draw_light(QPainter& p, double t) {
  const double total = track_length();
  QPainterPath stretch;
  constexpr int steps = 48;
  for (int i = 0; i <= steps; ++i) {
    const QPointF point = point_at_length(t * total + 0.22 * total * i / steps);
    if (i == 0)
      stretch.moveTo(point);
    else
      stretch.lineTo(point);
  }
  p.setPen(QPen(light_colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(stretch);
}

void draw_eye(QPainter& p, QPointF centre, double blink) {
  p.save();
  p.translate(centre);
  p.scale(1, blink);
  p.setPen(Qt::NoPen);
  p.setBrush(tile_colour);
  p.drawEllipse(QPointF(0, 0), 10, 6.5);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(2.5, -4), 2.5, 2.5);
  p.restore();
}

}  // namespace

std::chrono::milliseconds mark_period(LoadingKind kind) {
  switch (kind) {
    case LoadingKind::working: return std::chrono::milliseconds(2200);
    case LoadingKind::person: return std::chrono::milliseconds(900);
    case LoadingKind::answer: return std::chrono::milliseconds(1400);
  }
  return std::chrono::milliseconds(2200);
}

QPainterPath light_track() {
  QPainterPath path;
  path.addRoundedRect(QRectF(3.5, 3.5, 93, 93), 19.5, 19.5);
  return path;
}

MarkPose mark_pose(LoadingKind kind, double t, bool still) {
  MarkPose pose;
  if (still) return pose;
  if (kind == LoadingKind::working) {
    const QPointF look = point_at_length((t + 0.11) * track_length()) - QPointF(50, 50);
    const double norm = std::hypot(look.x(), look.y());
    if (norm > 0) pose.eye_offset = QPointF(3 * look.x() / norm, 2.5 * look.y() / norm);
  }
  if (kind == LoadingKind::answer) pose.nod = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t);
  if (kind == LoadingKind::person) pose.blink = blink_factor(t);
  return pose;
}

void paint_mark(QPainter& p, QSizeF size, LoadingKind kind, double t, bool still) {
  const MarkPose pose = mark_pose(kind, t, still);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size.width() / 100.0, size.height() / 100.0);

  p.setPen(Qt::NoPen);
  p.setBrush(tile_colour);
  p.drawRoundedRect(QRectF(0, 0, 100, 100), 22, 22);

  if (kind == LoadingKind::working && !still) draw_light(p, t);

  p.save();
  p.translate(0, -7 * pose.nod);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(14, 13, 72, 50), 10, 10);
  draw_eye(p, QPointF(43, 38) + pose.eye_offset, pose.blink);
  draw_eye(p, QPointF(62, 38) + pose.eye_offset, pose.blink);
  p.restore();

  QPainterPath smile;
  smile.moveTo(27, 72);
  smile.quadTo(50, 96, 73, 72);
  smile.quadTo(50, 82, 27, 72);
  smile.closeSubpath();
  if (kind == LoadingKind::answer) {
    const double a = pose.nod;
    smile = QTransform()
                .translate(50, 86)
                .scale(1.08 - 0.12 * a, 0.82 + 0.26 * a)
                .translate(-50, -86)
                .map(smile);
  }
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPath(smile);
  p.restore();
}

}  // namespace varno::app
