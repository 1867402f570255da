// Where the owner check's card looks for polkit: on the bus the owner check asks, a message bus of the test's own
// here, which the test build lets VARNO_TEST_SYSTEM_BUS name.
#include "unattended/owner_check_probe.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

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

}  // namespace
}  // namespace varno::app
