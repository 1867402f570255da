#include "devices/snapshots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <QtDebug>

#include "common/services/core_services.h"

namespace varno::app {
namespace {

const QString suffix = QStringLiteral(".jpg");

// Pictures of the user's other devices are the user's alone, whatever the umask: the folder is open to the user
// only, and so is each picture.
constexpr QFile::Permissions folder_permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions picture_permissions = QFile::ReadOwner | QFile::WriteOwner;

// Makes the folder when missing, and closes one that an earlier version left open to others.
bool openFolder(const QString& folder) {
  if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return false;
  if (!QDir().mkdir(folder, folder_permissions) && !QFileInfo(folder).isDir()) return false;
  return QFile::setPermissions(folder, folder_permissions);
}

void writeFile(const QString& folder, const QString& name, const QByteArray& jpeg) {
  QSaveFile file(QDir(folder).filePath(name));
  if (!openFolder(folder) || !file.open(QIODevice::WriteOnly) || !file.setPermissions(picture_permissions) ||
      file.write(jpeg) != jpeg.size() || !file.commit())
    qWarning() << "keeping a device picture failed:" << file.errorString();
}

}  // namespace

FileSnapshotStore::FileSnapshotStore(QString folder) : FileSnapshotStore(std::move(folder), own_) {
  own_.setMaxThreadCount(1);
  // The thread ends with the store, never on its own after a while idle, so that it never ends at a moment of its
  // own choosing, such as while the process exits.
  own_.setExpiryTimeout(-1);
}

FileSnapshotStore::FileSnapshotStore(QString folder, QThreadPool& disk) : folder_(std::move(folder)), disk_(disk) {}

FileSnapshotStore::~FileSnapshotStore() { settle(); }

QString FileSnapshotStore::fileName(const QString& deviceId) {
  // Letters, digits and - _ . ! ~ * ' ( ) stay; every other byte of the UTF-8 form is escaped.
  return QString::fromLatin1(QUrl::toPercentEncoding(deviceId, "!*'()")) + suffix;
}

void FileSnapshotStore::load() {
  if (!openFolder(folder_)) {
    qWarning() << "reading the device pictures failed: cannot make" << folder_;
    return;
  }
  QDir dir(folder_);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString name = entry.fileName();
    if (!name.endsWith(suffix)) continue;
    const QString id = QUrl::fromPercentEncoding(name.chopped(suffix.size()).toLatin1());
    // A name that is not the encoding of its own id was not written here.
    if (fileName(id) != name) continue;
    if (entry.size() > qint64(snapshot_limit)) {
      qWarning() << "a device picture is larger than a snapshot, left unread:" << name;
      continue;
    }
    QFile file(entry.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
      qWarning() << "reading the device pictures failed:" << file.errorString();
      return;
    }
    // The file may have grown since it was listed.
    QByteArray bytes = file.read(qint64(snapshot_limit) + 1);
    if (bytes.size() > qsizetype(snapshot_limit)) {
      qWarning() << "a device picture is larger than a snapshot, left unread:" << name;
      continue;
    }
    pictures_.insert(id, std::move(bytes));
  }
}

void FileSnapshotStore::write(const QString& deviceId, QByteArray jpeg) {
  pictures_.insert(deviceId, jpeg);
  ++version_;
  mayHaveFiles_ = true;
  disk_.start([folder = folder_, name = fileName(deviceId), jpeg = std::move(jpeg)] { writeFile(folder, name, jpeg); });
}

void FileSnapshotStore::clear() {
  if (!mayHaveFiles_) return;
  pictures_.clear();
  mayHaveFiles_ = false;
  disk_.start([folder = folder_] {
    if (!QDir(folder).removeRecursively()) qWarning() << "deleting the device pictures failed:" << folder;
  });
}

void FileSnapshotStore::settle() { disk_.waitForDone(); }

std::optional<QByteArray> FileSnapshotStore::lookup(const QString& deviceId) const {
  const auto it = pictures_.constFind(deviceId);
  if (it == pictures_.cend()) return std::nullopt;
  return *it;
}

}  // namespace varno::app
