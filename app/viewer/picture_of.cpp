#include "viewer/picture_of.h"

#include <QPainter>

namespace varno::app {

PictureOf::PictureOf(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void PictureOf::setRemotes(Remotes* remotes) {
  if (remotes == remotes_) return;
  remotes_ = remotes;
  emit remotesChanged();
  if (isComponentComplete()) take();
}

void PictureOf::setIndex(int index) {
  if (index == index_) return;
  index_ = index;
  emit indexChanged();
  if (isComponentComplete()) take();
}

void PictureOf::setMaxSide(int side) {
  if (side == max_side_) return;
  max_side_ = side;
  emit maxSideChanged();
}

void PictureOf::componentComplete() {
  QQuickPaintedItem::componentComplete();
  take();
}

void PictureOf::take() {
  if (taken_ || !remotes_ || index_ < 0 || max_side_ <= 0) return;
  taken_ = true;
  const auto copy = remotes_->pictureCopy(index_, static_cast<std::uint32_t>(max_side_));
  if (!copy || copy->width == 0 || copy->height == 0) return;
  const qsizetype row = qsizetype(copy->width) * 4;
  // A copy shorter than its size says is not a picture.
  if (qsizetype(copy->rgba.size()) < row * copy->height) return;
  image_ = QImage(copy->rgba.data(), int(copy->width), int(copy->height), row, QImage::Format_RGBA8888).copy();
  emit hasPictureChanged();
  update();
}

void PictureOf::paint(QPainter* painter) {
  if (image_.isNull()) return;
  const QSizeF box = size();
  QSizeF drawn = image_.size().scaled(box.toSize(), Qt::KeepAspectRatioByExpanding);
  const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2, drawn.width(),
                      drawn.height());
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setClipRect(QRectF(QPointF(0, 0), box));
  painter->drawImage(target, image_);
}

}  // namespace varno::app
