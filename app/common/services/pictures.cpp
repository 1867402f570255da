#include "common/services/pictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtDebug>

#include "api_client.h"
#include "shell/channels.h"

namespace varno::app {
namespace {

QByteArray bytes_of(const std::vector<std::uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

}  // namespace

PictureCore core_pictures() {
  return {
      .read =
          [](const api::PickedFile& file, std::uint64_t limit, std::function<void(PictureCore::Bytes)> done) {
            readPickedFile(file, limit, [done = std::move(done)](Outcome<PictureCore::Bytes, NoFailure> read) {
              done(read ? std::move(*read) : std::nullopt);
            });
          },
      .encode =
          [](std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, std::uint32_t limit,
             std::function<void(PictureCore::Bytes)> done) {
            encodeJpeg(rgba, width, height, limit,
                       [done = std::move(done)](Outcome<PictureCore::Bytes, NoFailure> jpeg) {
                         done(jpeg ? std::move(*jpeg) : std::nullopt);
                       });
          },
  };
}

std::optional<QByteArray> square_pixels(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  const QImage picture = reader.read();  // the first frame
  if (picture.isNull()) {
    qDebug().noquote() << "reading a picture failed:" << reader.errorString();
    return std::nullopt;
  }
  const int side = std::min(picture.width(), picture.height());
  const QImage square = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side)
                            .scaled(int(photo_side), int(photo_side), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGBA8888);
  QByteArray rgba;
  rgba.reserve(qsizetype(photo_side * photo_side * 4));
  for (int y = 0; y < square.height(); ++y)
    rgba.append(reinterpret_cast<const char*>(square.constScanLine(y)), qsizetype(photo_side * 4));
  return rgba;
}

void pick_photo(FilesChannel& files, const PictureCore& core, std::function<void(PhotoResult)> done) {
  const QVariantList picked = files.pick(5).toList();
  if (picked.isEmpty()) return done(std::nullopt);
  QVariantList descriptors;
  for (qsizetype i = 1; i < picked.size(); ++i)
    if (const QVariant d = picked[i].toMap().value(QStringLiteral("descriptor")); d.isValid()) descriptors.append(d);
  if (!descriptors.isEmpty()) files.close(descriptors);

  const QVariantMap first = picked.front().toMap();
  api::PickedFile file{.name = first.value(QStringLiteral("name")).toString().toStdString()};
  if (const QVariant path = first.value(QStringLiteral("path")); path.isValid()) file.path = path.toString().toStdString();
  if (const QVariant d = first.value(QStringLiteral("descriptor")); d.isValid()) file.descriptor = d.toInt();
  core.read(file, picked_file_limit, [encode = core.encode, done = std::move(done)](PictureCore::Bytes read) mutable {
    if (!read) return done(std::unexpected(NotAPicture{}));
    const std::optional<QByteArray> square = square_pixels(bytes_of(*read));
    if (!square) return done(std::unexpected(NotAPicture{}));
    encode(std::vector<std::uint8_t>(square->begin(), square->end()), photo_side, photo_side, photo_limit,
           [done = std::move(done)](PictureCore::Bytes jpeg) {
             if (!jpeg) return done(std::unexpected(NotAPicture{}));
             done(bytes_of(*jpeg));
           });
  });
}

}  // namespace varno::app
