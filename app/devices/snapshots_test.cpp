// Own devices' snapshots on disk: names that round-trip whatever the id, files read only up to a snapshot's
// size, and a folder that goes with a sign-out.
#include "devices/snapshots.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "qt_test_app.h"
#include "common/services/core_services.h"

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
  EXPECT_FALSE(QDir(folder()).exists());
  EXPECT_EQ(store.lookup(QStringLiteral("d1")), std::nullopt);
  EXPECT_EQ(store.lookup(QStringLiteral("left-by-an-earlier-run")), std::nullopt);
  store.clear();
  EXPECT_FALSE(QDir(folder()).exists());
  // Signing in again starts with no snapshots; new ones are kept as before.
  store.write(QStringLiteral("d2"), "newer");
  FileSnapshotStore again(folder());
  again.load();
  EXPECT_EQ(again.lookup(QStringLiteral("d2")), QByteArray("newer"));
  EXPECT_EQ(again.lookup(QStringLiteral("d1")), std::nullopt);
}

}  // namespace
}  // namespace varno::app
