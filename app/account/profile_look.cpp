#include "account/profile_look.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace varno::app {

QString shown_name(const AccountInfo& info) {
  if (!info.displayName.isEmpty()) return info.displayName;
  if (!info.identities.isEmpty()) return info.identities.front().label;
  return {};
}

QString round_photo_url(const QByteArray& photo) {
  const QImage picture = QImage::fromData(photo);
  if (picture.isNull()) return {};
  const int side = qMin(picture.width(), picture.height());
  QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
  round.fill(Qt::transparent);
  {
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, side, side);
    painter.setClipPath(circle);
    painter.drawImage(QPoint(0, 0), picture, QRect((picture.width() - side) / 2, (picture.height() - side) / 2, side, side));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  round.save(&buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString round_photo_url(const std::vector<std::uint8_t>& photo) {
  if (photo.empty()) return {};
  return round_photo_url(QByteArray(reinterpret_cast<const char*>(photo.data()), static_cast<qsizetype>(photo.size())));
}

QString sign_in_method_name(const QString& method) {
  if (method == QLatin1String("phone")) return qtTrId("signInPhone");
  if (method == QLatin1String("email")) return qtTrId("signInEmail");
  if (method == QLatin1String("google")) return QStringLiteral("Google");
  if (method == QLatin1String("line")) return QStringLiteral("LINE");
  if (method == QLatin1String("apple")) return QStringLiteral("Apple");
  return method;
}

}  // namespace varno::app
