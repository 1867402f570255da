#include "unattended/owner_check_probe.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <memory>

#include "varno/platform/owner_check.h"

namespace varno::app {
namespace {

const QString polkit = QStringLiteral("org.freedesktop.PolicyKit1");

// Asks the bus itself; its answer's first argument, or nothing when it did not answer within a second.
QVariant askBus(QDBusConnection& bus, const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/"),
                                                     QStringLiteral("org.freedesktop.DBus"), method);
  call.setArguments(arguments);
  const QDBusMessage answer = bus.call(call, QDBus::Block, 1000);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return {};
  return answer.arguments().constFirst();
}

}  // namespace

bool ownerActionInstalled() {
  return QFile::exists(QString::fromUtf8(platform::owner_action_folder) + QString::fromUtf8(platform::owner_action) +
                       QStringLiteral(".policy"));
}

bool polkitOnBus() {
  // A connection of its own per pool thread: probes of two sections may run at once.
  const QString name =
      QStringLiteral("varno-owner-check-probe-%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
  bool found = false;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(platform::owner_check_bus()), name);
    if (bus.isConnected()) {
      found = askBus(bus, QStringLiteral("NameHasOwner"), {polkit}).toBool() ||
              askBus(bus, QStringLiteral("ListActivatableNames"), {}).toStringList().contains(polkit);
    }
  }
  QDBusConnection::disconnectFromBus(name);
  return found;
}

void askPolkitOnBus(std::move_only_function<void(bool)> done) {
  auto held = std::make_shared<std::move_only_function<void(bool)>>(std::move(done));
  // The answer goes back to the UI thread, which asks, through its event loop.
  QThreadPool::globalInstance()->start([held] {
    const bool found = polkitOnBus();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [held, found] { (*held)(found); }, Qt::QueuedConnection);
  });
}

}  // namespace varno::app
