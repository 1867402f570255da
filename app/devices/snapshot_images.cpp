#include "devices/snapshot_images.h"

#include <QUrl>

namespace varno::app {

QString snapshotAddress(const QString& device_id, int version) {
  return QStringLiteral("image://") + snapshot_images + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(device_id)) +
         u'/' + QString::number(version);
}

SnapshotImages::SnapshotImages(Lookup lookup)
    : QQuickImageProvider(QQuickImageProvider::Image), lookup_(std::move(lookup)) {}

QImage SnapshotImages::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
  const qsizetype cut = id.lastIndexOf(u'/');
  const auto jpeg = cut < 0 ? std::nullopt : lookup_(QUrl::fromPercentEncoding(id.left(cut).toUtf8()));
  QImage picture = jpeg ? QImage::fromData(*jpeg, "JPEG") : QImage();
  if (size) *size = picture.size();
  if (!picture.isNull() && requested_size.isValid())
    picture = picture.scaled(requested_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
}

}  // namespace varno::app
