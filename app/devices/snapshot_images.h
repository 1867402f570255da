#pragma once
// The own devices' last pictures for the views: a view shows a device's picture from its address and the
// picture is read from the snapshot store when the view asks, so no model holds or encodes the JPEG for it.
#include <QByteArray>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace varno::app {

// The name the views' engine knows the pictures by.
inline const QString snapshot_images = QStringLiteral("snapshots");

// "image://snapshots/<device id, percent-encoded>/<version>": a new version is a new address, so that a view
// shows a kept picture anew rather than the one it cached.
[[nodiscard]] QString snapshotAddress(const QString& device_id, int version);

class SnapshotImages final : public QQuickImageProvider {
 public:
  using Lookup = std::function<std::optional<QByteArray>(const QString& device_id)>;
  explicit SnapshotImages(Lookup lookup);

  // The picture of the device that `id` (the address after "image://snapshots/") names; an empty image for an
  // address of no kept picture, or a picture that is no JPEG.
  QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;

 private:
  Lookup lookup_;
};

}  // namespace varno::app
