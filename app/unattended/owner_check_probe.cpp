#include "unattended/owner_check_probe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <atomic>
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
  // A connection of its own per probe: probes of two sections may run at once.
  static std::atomic<int> probes = 0;
  const QString name = QStringLiteral("varno-owner-check-probe-%1").arg(probes++);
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
  auto promise = std::make_shared<QPromise<bool>>();
  // The watcher lives on the calling thread and hears of the answer through its event loop.
  auto* answer = new QFutureWatcher<bool>;
  auto held = std::make_shared<std::move_only_function<void(bool)>>(std::move(done));
  QObject::connect(answer, &QFutureWatcherBase::finished, answer, [answer, held] {
    answer->deleteLater();
    (*held)(answer->result());
  });
  answer->setFuture(promise->future());
  promise->start();
  QThreadPool::globalInstance()->start([promise] {
    promise->addResult(polkitOnBus());
    promise->finish();
  });
}

}  // namespace varno::app
