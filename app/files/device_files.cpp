#include "files/device_files.h"

#include <QDir>
#include <QStandardPaths>
#include <QVariantList>
#include <QVariantMap>

#include "shell/channels.h"

namespace varno::app {

namespace {

bool is_integer(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<PickedFiles> picked_from(const QVariant& files) {
  if (files.isNull()) return PickedFiles{};
  if (files.typeId() != QMetaType::QVariantList) return std::nullopt;
  PickedFiles out;
  for (const QVariant& element : files.toList()) {
    if (element.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = element.toMap();
    const QVariant name = map.value(QStringLiteral("name"));
    const QVariant size = map.value(QStringLiteral("size"));
    const QVariant path = map.value(QStringLiteral("path"));
    const QVariant descriptor = map.value(QStringLiteral("descriptor"));
    if (name.typeId() != QMetaType::QString || !is_integer(size)) return std::nullopt;
    if (!path.isNull() && path.typeId() != QMetaType::QString) return std::nullopt;
    if (!descriptor.isNull() && !is_integer(descriptor)) return std::nullopt;
    PickedLocalFile file;
    file.name = name.toString();
    file.size = size.toLongLong();
    if (!path.isNull()) file.path = path.toString();
    if (!descriptor.isNull()) file.descriptor = descriptor.toInt();
    out.push_back(std::move(file));
  }
  return out;
}

QString downloads_folder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // A fresh account has no Downloads folder yet: it is made, as file managers make the user's folders.
  return !folder.isEmpty() && QDir().mkpath(folder) ? folder : QString();
}

NativeDeviceFiles::NativeDeviceFiles(FilesChannel* channel, std::function<QString()> downloads, QObject* parent)
    : QObject(parent), channel_(channel), downloads_(std::move(downloads)) {
  if (!channel_) return;
  connect(channel_, &FilesChannel::dropped, this, [this](const QVariantList& files) {
    const std::optional<PickedFiles> picked = picked_from(files);
    if (picked && !picked->empty() && on_dropped_) on_dropped_(*picked);
  });
  connect(channel_, &FilesChannel::dragging, this, [this](const QVariant& over) {
    if (on_dragging_) on_dragging_(over.typeId() == QMetaType::Bool && over.toBool());
  });
}

void NativeDeviceFiles::pick(std::function<void(std::optional<PickedFiles>)> done) {
  if (!channel_) return done(std::nullopt);
  const QVariant answer = channel_->pick(5);
  if (answer.isNull()) return done(std::nullopt);
  // An answer of the wrong shape is the main program's fault; it reads as nothing picked.
  done(picked_from(answer));
}

void NativeDeviceFiles::discard(const PickedFiles& files) {
  QVariantList descriptors;
  for (const PickedLocalFile& file : files)
    if (file.descriptor) descriptors.append(*file.descriptor);
  if (channel_ && !descriptors.isEmpty()) channel_->close(descriptors);
}

void NativeDeviceFiles::setOnDropped(std::function<void(PickedFiles)> handler) {
  on_dropped_ = std::move(handler);
  if (channel_) channel_->acceptDrops(static_cast<bool>(on_dropped_));
}

void NativeDeviceFiles::placeFor(std::function<void(std::optional<SavePlace>)> done) {
  const QString folder = downloads_();
  if (folder.isEmpty()) return done(std::nullopt);
  done(SavePlace{QDir::cleanPath(folder)});
}

void NativeDeviceFiles::reveal(const QStringList& paths) {
  if (channel_) channel_->reveal(paths);
}

}  // namespace varno::app
