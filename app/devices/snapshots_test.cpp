// Own devices' snapshots on disk: names that round-trip whatever the id, files read only up to a snapshot's
// size, and a folder that goes with a sign-out; and the views' pictures read from the store by their addresses.
#include "devices/snapshots.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/stat.h>

#include <memory>

#include "qt_test_app.h"
#include "common/services/core_services.h"
#include "devices/snapshot_images.h"

namespace varno::app {
namespace {

class SnapshotsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }
  QString folder() const { return dir_.filePath(QStringLiteral("snapshots")); }
  void put(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(folder());
    QFile file(QDir(folder()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QTemporaryDir dir_;
};

TEST_F(SnapshotsTest, DeviceIdsRoundTripThroughTheirFileNames) {
  struct Case {
    QString id;
    QString file;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("0123abcd"), QStringLiteral("0123abcd.jpg")},
      {QStringLiteral("a/b c"), QStringLiteral("a%2Fb%20c.jpg")},
      {QStringLiteral("x*y'(z)!~-_."), QStringLiteral("x*y'(z)!~-_..jpg")},
      {QStringLiteral(".."), QStringLiteral("...jpg")},
      {QStringLiteral("%41"), QStringLiteral("%2541.jpg")},
      {QStringLiteral("ไทย"), QStringLiteral("%E0%B9%84%E0%B8%97%E0%B8%A2.jpg")},
  };
  {
    FileSnapshotStore store(folder());
    store.load();
    for (const auto& c : cases) store.write(c.id, c.id.toUtf8() + "-jpeg");
  }
  FileSnapshotStore again(folder());
  again.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    EXPECT_EQ(FileSnapshotStore::fileName(c.id), c.file);
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(c.file)));
    EXPECT_EQ(again.lookup(c.id), c.id.toUtf8() + "-jpeg");
  }
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(cases.size()));
}

TEST_F(SnapshotsTest, LoadReadsOnlyFilesASnapshotCanBe) {
  put(QStringLiteral("fits.jpg"), QByteArray(qsizetype(snapshot_limit), 'a'));
  put(QStringLiteral("too-large.jpg"), QByteArray(qsizetype(snapshot_limit) + 1, 'b'));
  put(QStringLiteral("notes.txt"), "not a picture");
  put(QStringLiteral("a_b.jpg"), "kept");
  put(QStringLiteral("not%2encoded%2Fhere.jpg"), "foreign");
  QDir(folder()).mkpath(QStringLiteral("folder.jpg"));
  FileSnapshotStore store(folder());
  store.load();
  EXPECT_EQ(store.lookup(QStringLiteral("fits"))->size(), qsizetype(snapshot_limit));
  EXPECT_EQ(store.lookup(QStringLiteral("too-large")), std::nullopt);
  EXPECT_EQ(store.lookup(QStringLiteral("notes")), std::nullopt);
  EXPECT_EQ(store.lookup(QStringLiteral("a_b")), QByteArray("kept"));
  EXPECT_EQ(store.lookup(QStringLiteral("not.encoded/here")), std::nullopt);
  EXPECT_EQ(store.lookup(QStringLiteral("folder")), std::nullopt);
}

TEST_F(SnapshotsTest, ClearingDeletesTheFolderAndEveryPicture) {
  put(QStringLiteral("left-by-an-earlier-run.jpg"), "old");
  FileSnapshotStore store(folder());
  store.load();
  store.write(QStringLiteral("d1"), "new");
  store.clear();
  EXPECT_EQ(store.lookup(QStringLiteral("d1")), std::nullopt);
  EXPECT_EQ(store.lookup(QStringLiteral("left-by-an-earlier-run")), std::nullopt);
  store.settle();
  EXPECT_FALSE(QDir(folder()).exists());
  store.clear();
  store.settle();
  EXPECT_FALSE(QDir(folder()).exists());
  // Signing in again starts with no snapshots; new ones are kept as before.
  store.write(QStringLiteral("d2"), "newer");
  store.settle();
  FileSnapshotStore again(folder());
  again.load();
  EXPECT_EQ(again.lookup(QStringLiteral("d2")), QByteArray("newer"));
  EXPECT_EQ(again.lookup(QStringLiteral("d1")), std::nullopt);
}

// A file's sync to disk can take long: a picture is kept in memory at once, while its file is written on the
// store's disk thread, after what was asked of the disk before it, a clear included.
TEST_F(SnapshotsTest, APictureIsKeptAtOnceAndItsFileWrittenInTurnOnTheDiskThread) {
  QThreadPool disk;
  disk.setMaxThreadCount(1);
  QSemaphore busy;
  disk.start([&] { busy.acquire(); });
  const QString file = QDir(folder()).filePath(FileSnapshotStore::fileName(QStringLiteral("d1")));
  FileSnapshotStore store(folder(), disk);
  store.load();
  store.write(QStringLiteral("d1"), "first");
  store.clear();
  store.write(QStringLiteral("d1"), "second");
  EXPECT_EQ(store.lookup(QStringLiteral("d1")), QByteArray("second"));
  EXPECT_FALSE(QFile::exists(file)) << "written on the window's thread";
  busy.release();
  store.settle();
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("second"));
}

// Under the usual umask (022) new folders and files are open for others to read: the pictures and their folder
// are kept to the user alone, and a folder an earlier version left open is closed when the store opens it.
TEST_F(SnapshotsTest, PicturesAndTheirFolderAreTheUsersAlone) {
  const mode_t umask_before = ::umask(022);
  const auto mode = [](const QString& path) {
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_mode & 07777 : 0;
  };
  {
    FileSnapshotStore store(folder());
    store.load();
    EXPECT_EQ(mode(folder()), 0700u) << "made by load";
    store.write(QStringLiteral("d1"), "new");
    store.settle();
    EXPECT_EQ(mode(QDir(folder()).filePath(FileSnapshotStore::fileName(QStringLiteral("d1")))), 0600u);
    store.clear();
    store.write(QStringLiteral("d2"), "newer");
    store.settle();
    EXPECT_EQ(mode(folder()), 0700u) << "made again by a write";
    EXPECT_EQ(mode(QDir(folder()).filePath(FileSnapshotStore::fileName(QStringLiteral("d2")))), 0600u);
  }
  ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
  FileSnapshotStore again(folder());
  again.load();
  EXPECT_EQ(mode(folder()), 0700u) << "an open folder is closed";
  EXPECT_EQ(again.lookup(QStringLiteral("d2")), QByteArray("newer"));
  ::umask(umask_before);
}

// A view shows a kept picture from its address, whatever the device id; an address of no kept picture shows
// nothing, and keeping a new picture gives a new address, so that a view does not show the one it cached.
TEST_F(SnapshotsTest, AViewShowsTheKeptPictureFromItsAddress) {
  const auto jpeg_of = [](QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
  };
  FileSnapshotStore store(folder());
  store.load();
  QQmlEngine engine;
  engine.addImageProvider(snapshot_images,
                          new SnapshotImages([&store](const QString& id) { return store.lookup(id); }));
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nImage {}", QUrl());
  const auto shown = [&](const QString& address) {
    std::unique_ptr<QObject> image(component.create());
    EXPECT_TRUE(image) << component.errorString().toStdString();
    image->setProperty("source", address);
    return image->property("status").toInt() == 1 ? image->property("sourceSize").toSize() : QSize();
  };
  struct Case {
    QString id;
    QSize size;
  };
  const std::vector<Case> cases = {{QStringLiteral("0123abcd"), {32, 18}},
                                   {QStringLiteral("a/b c?d#e"), {40, 30}},
                                   {QStringLiteral("%41 ไทย"), {24, 24}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    EXPECT_EQ(shown(snapshotAddress(c.id, store.version())), QSize()) << "nothing is kept yet";
    store.write(c.id, jpeg_of(c.size));
    EXPECT_EQ(shown(snapshotAddress(c.id, store.version())), c.size);
  }
  const QString before = snapshotAddress(cases[0].id, store.version());
  store.write(cases[0].id, jpeg_of({64, 36}));
  EXPECT_NE(snapshotAddress(cases[0].id, store.version()), before);
  EXPECT_EQ(shown(snapshotAddress(cases[0].id, store.version())), QSize(64, 36));
  store.write(QStringLiteral("not-a-picture"), "\xff\xd8 not a jpeg");
  EXPECT_EQ(shown(snapshotAddress(QStringLiteral("not-a-picture"), store.version())), QSize());
}

}  // namespace
}  // namespace varno::app
