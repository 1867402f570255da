// Where the owner check's card looks for polkit: on the bus the owner check asks, a message bus of the test's own
// here, which the test build lets VARNO_TEST_SYSTEM_BUS name.
#include "unattended/owner_check_probe.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>
#include <vector>

#include <signal.h>

#include "qt_test_app.h"

namespace varno::app {
namespace {

// A message bus of the test's own, until it goes.
class MessageBus {
 public:
  MessageBus() {
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--print-pid=1")});
    if (!daemon.waitForFinished(60000)) return;
    const QStringList said = QString::fromUtf8(daemon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (said.size() < 2) return;
    address_ = said[0].trimmed();
    pid_ = said[1].trimmed().toInt();
  }
  ~MessageBus() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  const QString& address() const { return address_; }

 private:
  QString address_;
  pid_t pid_ = -1;
};

TEST(OwnerCheckProbe, PolkitIsLookedForOnTheBusTheOwnerCheckAsks) {
  test::qt_app();
  MessageBus bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  qputenv("VARNO_TEST_SYSTEM_BUS", bus.address().toUtf8());
  EXPECT_FALSE(polkitOnBus());

  const QString standIn = QStringLiteral("polkit-stand-in");
  {
    QDBusConnection polkit = QDBusConnection::connectToBus(bus.address(), standIn);
    ASSERT_TRUE(polkit.isConnected());
    ASSERT_TRUE(polkit.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
    EXPECT_TRUE(polkitOnBus());
  }
  QDBusConnection::disconnectFromBus(standIn);

  qputenv("VARNO_TEST_SYSTEM_BUS", "unix:path=/nonexistent/varno-test-bus");
  EXPECT_FALSE(polkitOnBus());
  qunsetenv("VARNO_TEST_SYSTEM_BUS");
}

// A bus that takes the connection and never says a word would hold the asker for as long as D-Bus waits; the UI
// asks off its thread, so its event loop runs meanwhile, and the answer comes through that loop.
TEST(OwnerCheckProbe, ABusThatDoesNotAnswerHoldsNoEventLoop) {
  test::qt_app();
  QTemporaryDir dir;
  QLocalServer silent;
  ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("bus"))));
  std::vector<QLocalSocket*> taken;
  QObject::connect(&silent, &QLocalServer::newConnection, [&] {
    while (QLocalSocket* socket = silent.nextPendingConnection()) taken.push_back(socket);
  });
  qputenv("VARNO_TEST_SYSTEM_BUS", "unix:path=" + silent.fullServerName().toUtf8());

  std::optional<bool> polkit;
  askPolkitOnBus([&polkit](bool found) { polkit = found; });
  EXPECT_FALSE(polkit.has_value()) << "the answer waited for the bus on the asking thread";
  // The loop runs while the bus is silent: it takes the connection and fires a timer.
  bool ticked = false;
  QTimer::singleShot(0, [&ticked] { ticked = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticked && !taken.empty(); }, 60000));
  EXPECT_FALSE(polkit.has_value());

  // The bus goes away: no polkit on it, heard through the loop.
  for (QLocalSocket* socket : taken) socket->abort();
  silent.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return polkit.has_value(); }, 60000));
  EXPECT_EQ(polkit, false);
  qunsetenv("VARNO_TEST_SYSTEM_BUS");
}

}  // namespace
}  // namespace varno::app
