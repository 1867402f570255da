#include "single_instance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace varno::runner {

QString canonical_display_name(const QString& display) {
  static const QRegularExpression x11(QStringLiteral("^([^:]*):([0-9]+)(\\.[0-9]+)?$"));
  const QRegularExpressionMatch match = x11.match(display);
  if (!match.hasMatch()) return display;
  const QString host = match.captured(1) == QLatin1String("unix") ? QString() : match.captured(1);
  return host + u':' + QString::number(match.captured(2).toULongLong());
}

std::optional<QString> instance_base_path() {
  QString display = canonical_display_name(qEnvironmentVariable("DISPLAY"));
  if (display.isEmpty()) display = qEnvironmentVariable("WAYLAND_DISPLAY");
  display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
  // Qt gives the runtime folder only as a folder this user owns with mode 0700 (one it makes in the temporary
  // folder when the environment names none such), else nothing.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) return std::nullopt;
  return runtime + QStringLiteral("/varno-") + display;
}

std::unique_ptr<FirstInstance> InstanceClaim::claim(const std::optional<QString>& base) {
  if (!base) return std::unique_ptr<FirstInstance>(new FirstInstance(-1, QString()));
  const QByteArray path = QFile::encodeName(*base + QStringLiteral(".lock"));
  const int fd = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return nullptr;
    return std::unique_ptr<FirstInstance>(new FirstInstance(-1, *base));
  }
  return std::unique_ptr<FirstInstance>(new FirstInstance(fd, *base));
}

FirstInstance::FirstInstance(int lock_fd, QString base) : lock_fd_(lock_fd), base_(std::move(base)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &FirstInstance::accept_connections);
}

FirstInstance::~FirstInstance() {
  server_.close();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void FirstInstance::listen() {
  if (base_.isEmpty() || server_.isListening()) return;
  const QString path = base_ + QStringLiteral(".socket");
  // A socket file left by an instance that ended without closing it; we hold the lock, so it is nobody's.
  QLocalServer::removeServer(path);
  (void)server_.listen(path);
}

void FirstInstance::accept_connections() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    auto reader = std::make_shared<RecordReader>();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
      reader->feed(socket->readAll());
      while (auto record = reader->next()) {
        if (std::holds_alternative<RecordReader::Broken>(*record)) {
          socket->abort();
          return;
        }
        if (auto* link = std::get_if<RecordReader::Link>(&*record)) {
          socket->write("\1", 1);
          emit linkForwarded(link->text);
        } else if (std::holds_alternative<RecordReader::RefusedLink>(*record)) {
          socket->write("\0", 1);
        } else {
          emit bringToFront();
        }
      }
    });
  }
}

void forward_to_first_instance(const QString& base, const QString& link) {
  QLocalSocket socket;
  QDeadlineTimer deadline(5000);
  for (;;) {
    socket.connectToServer(base + QStringLiteral(".socket"));
    if (socket.waitForConnected(int(deadline.remainingTime()))) break;
    const bool starting = socket.error() == QLocalSocket::ServerNotFoundError ||
                          socket.error() == QLocalSocket::ConnectionRefusedError;
    if (!starting || deadline.hasExpired()) return;
    QThread::msleep(50);
  }
  if (!link.isEmpty()) {
    socket.write(link_record(link.toUtf8()));
    // The answer does not change what follows; waiting for it keeps the link ahead of the raise.
    if (socket.waitForBytesWritten(5000)) (void)socket.waitForReadyRead(5000);
  }
  socket.write(front_record());
  (void)socket.waitForBytesWritten(5000);
  socket.disconnectFromServer();
}

}  // namespace varno::runner
