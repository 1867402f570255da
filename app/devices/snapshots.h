#pragma once
// The last picture seen of each own device, kept in memory and as one JPEG file per device in the snapshots
// folder: the file name is the device id encoded as a URI component, followed by ".jpg". Failures are written
// to the log only; the disk is read once, by `load`. Files are written and removed on a thread of the store's:
// a file's sync to disk can take long, and the window's thread must not wait for it.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace varno::app {

class FileSnapshotStore {
 public:
  // `folder`: the snapshots folder under the per-user application support folder.
  explicit FileSnapshotStore(QString folder);
  // The same, writing its files on `disk` rather than on a thread of its own.
  FileSnapshotStore(QString folder, QThreadPool& disk);
  // Waits for the files still being written, so that nothing kept is lost when the program quits.
  ~FileSnapshotStore();
  FileSnapshotStore(const FileSnapshotStore&) = delete;
  FileSnapshotStore& operator=(const FileSnapshotStore&) = delete;

  // Reads every snapshot file of the folder, creating the folder when missing. A file larger than a snapshot can
  // be is left unread: the folder is the user's, and nothing in it must make the program read without bound.
  void load();
  // Keeps the picture in memory at once, then in its file.
  void write(const QString& deviceId, QByteArray jpeg);
  // Forgets every picture at once and deletes the folder, when it may hold any.
  void clear();
  // Waits until the files of every `write` and `clear` so far are on the disk.
  void settle();
  [[nodiscard]] std::optional<QByteArray> lookup(const QString& deviceId) const;
  // Counts the pictures kept since the program started: a view's address of a picture carries it.
  [[nodiscard]] int version() const { return version_; }

  // "a%2Fb%20c.jpg" for "a/b c".
  [[nodiscard]] static QString fileName(const QString& deviceId);

 private:
  QString folder_;
  QHash<QString, QByteArray> pictures_;
  bool mayHaveFiles_ = true;
  int version_ = 0;
  QThreadPool own_;
  QThreadPool& disk_;  // one thread: files are written and removed in the order they were asked for
};

}  // namespace varno::app
