#include "common/marks/loading_mark.h"

namespace varno::app {

LoadingMark::LoadingMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setLoopCount(-1);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    progress_ = value.toDouble();
    emit progressChanged();
    update();
  });
  restart();
}

void LoadingMark::setKind(Kind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  restart();
  emit kindChanged();
}

void LoadingMark::setStill(bool still) {
  if (still == still_) return;
  still_ = still;
  restart();
  emit stillChanged();
}

void LoadingMark::restart() {
  animation_.stop();
  animation_.setDuration(int(mark_period(LoadingKind(kind_)).count()));
  progress_ = 0;
  emit progressChanged();
  if (!still_ && isVisible()) animation_.start();
  update();
}

void LoadingMark::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickPaintedItem::itemChange(change, value);
  // A running animation asks the window for a frame at every step even while the mark is hidden, as it is once
  // a page has loaded what the mark waited for. The change waits for the event loop: an animation stopped before
  // Qt's animation timer took in its start, as one made inside a hidden page would be, leaves that timer
  // stopping a clock that never ran.
  if (change == ItemVisibleHasChanged) QMetaObject::invokeMethod(this, &LoadingMark::restart, Qt::QueuedConnection);
}

void LoadingMark::paint(QPainter* painter) {
  paint_mark(*painter, size(), LoadingKind(kind_), progress_, still_);
}

}  // namespace varno::app
