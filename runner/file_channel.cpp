#include "file_channel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

namespace varno::runner {

QVariantList file_list(const QStringList& paths) {
  QVariantList files;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir() || !info.isReadable()) continue;
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    files.append(QVariantMap{{QStringLiteral("name"), cut < 0 ? path : path.mid(cut + 1)},
                             {QStringLiteral("path"), path},
                             {QStringLiteral("size"), qint64(info.size())}});
  }
  return files;
}

Revealer desktop_revealer() {
  return {
      .show_in_file_manager =
          [](const QString& file, std::function<void()> failed) {
            // A call made by message, not through an interface object, which would first ask the file manager to
            // describe itself and wait for that answer on the GUI thread.
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
            ask << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
            auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask));
            QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer,
                             [failed = std::move(failed)](QDBusPendingCallWatcher* call) {
                               call->deleteLater();
                               if (call->isError()) failed();
                             });
          },
      .open_folder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); },
  };
}

FileChannelImpl::FileChannelImpl(QWindow& window, Revealer revealer)
    : window_(window), revealer_(std::move(revealer)) {
  window_.installEventFilter(this);
}

FileChannelImpl::~FileChannelImpl() { window_.removeEventFilter(this); }

// The picker starts in the user's home folder: the folder the program was started from means nothing to the
// person picking, and is often the program's own.
QVariant FileChannelImpl::pick(int) {
  QFileDialog dialog;
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setDirectory(QDir::homePath());
  dialog.winId();
  dialog.windowHandle()->setTransientParent(&window_);
  if (dialog.exec() != QDialog::Accepted) return {};
  return file_list(dialog.selectedFiles());
}

void FileChannelImpl::reveal(const QStringList& paths) {
  if (paths.isEmpty()) {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty()) revealer_.open_folder(downloads);
    return;
  }
  const QFileInfo file(paths.first());
  if (!file.exists()) return;
  revealer_.show_in_file_manager(file.absoluteFilePath(),
                                 [open = revealer_.open_folder, folder = file.absolutePath()] { open(folder); });
}

bool FileChannelImpl::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Dropped files are only read and sent, so they are always taken as a copy: a source told that its files
      // moved deletes them.
      auto* drag = static_cast<QDropEvent*>(event);
      if (!accept_drops_ || !drag->mimeData()->hasUrls() || !(drag->possibleActions() & Qt::CopyAction)) {
        drag->ignore();
        return true;
      }
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      if (event->type() == QEvent::DragEnter) emit dragging(true);
      return true;
    }
    case QEvent::DragLeave:
      emit dragging(false);
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      emit dragging(false);
      if (!accept_drops_ || !(drop->possibleActions() & Qt::CopyAction)) return true;
      QStringList paths;
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
      const QVariantList files = file_list(paths);
      // A drop without a readable file is refused, so that its source does not count it as taken.
      if (files.isEmpty()) return true;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      emit dropped(files);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace varno::runner
