#include "account/loopback_browser.h"

#include <QLocale>
#include <QProcess>
#include <QTcpSocket>

#include "account/request_head.h"
#include "common/services/web_address.h"
#include "common/texts/languages.h"

namespace varno::app {
namespace {

// The program that hands an address to the desktop's browser.
const QString opener = QStringLiteral("xdg-open");

void drop(QTcpSocket* socket) {
  socket->abort();
  socket->deleteLater();
}

}  // namespace

LaunchProgram launchProcess() {
  return [](QString program, QStringList arguments, std::move_only_function<void(bool)> done) {
    auto* process = new QProcess;
    auto finish = std::make_shared<std::move_only_function<void(bool)>>(std::move(done));
    QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus how) {
      process->deleteLater();
      (*finish)(how == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart) return;
      process->deleteLater();
      (*finish)(false);
    });
    process->start(program, arguments);
  };
}

QByteArray returnedPage(const QString& language) {
  QString text = QStringLiteral("You can go back to the VarNo app now and close this page.");
  if (auto texts = lookup_texts(QLocale(language))) {
    const QString translated = (*texts)->translate(nullptr, "signedInPage");
    if (!translated.isEmpty()) text = translated;
  }
  return QStringLiteral("<!doctype html><html lang=%1><meta charset=utf-8><title>VarNo</title>"
                        "<body style=\"font-family:sans-serif;padding:2em\"><p>%2</p></body></html>")
      .arg(language, text.toHtmlEscaped())
      .toUtf8();
}

std::expected<std::unique_ptr<LoopbackBrowser>, QString> LoopbackBrowser::listen(
    LaunchProgram launch, std::chrono::milliseconds wait, std::chrono::milliseconds connectionLimit) {
  std::unique_ptr<LoopbackBrowser> browser(new LoopbackBrowser(std::move(launch), wait, connectionLimit));
  if (!browser->server_.listen(QHostAddress(QHostAddress::LocalHost), 0))
    return std::unexpected(browser->server_.errorString());
  browser->port_ = browser->server_.serverPort();
  return browser;
}

LoopbackBrowser::LoopbackBrowser(LaunchProgram launch, std::chrono::milliseconds wait,
                                 std::chrono::milliseconds connectionLimit)
    : launch_(std::move(launch)), wait_(wait), connection_limit_(connectionLimit) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { finish(std::optional<QString>()); });
  connect(&server_, &QTcpServer::newConnection, this, &LoopbackBrowser::accept);
}

LoopbackBrowser::~LoopbackBrowser() { stop(); }

void LoopbackBrowser::open(QString address, QString attempt,
                           std::move_only_function<void(std::expected<std::optional<QString>, QString>)> done) {
  done_ = std::move(done);
  if (!server_.isListening() || attempt.isEmpty() || !is_web_address(address)) {
    QMetaObject::invokeMethod(this, [this] { finish(std::optional<QString>()); }, Qt::QueuedConnection);
    return;
  }
  attempt_ = std::move(attempt);
  waiting_ = true;
  // The wait runs from here whatever else reaches the port, so foreign requests cannot stretch it.
  timer_.start(wait_);
  launch_(opener, {address}, [self = QPointer(this)](bool started) {
    if (self && !started) self->finish(std::unexpected(QStringLiteral("the browser could not be started")));
  });
}

void LoopbackBrowser::close() { finish(std::optional<QString>()); }

void LoopbackBrowser::stop() {
  timer_.stop();
  waiting_ = false;
  server_.close();
  for (auto* socket : server_.findChildren<QTcpSocket*>()) socket->abort();
}

void LoopbackBrowser::finish(std::expected<std::optional<QString>, QString> outcome) {
  stop();
  if (auto done = std::exchange(done_, nullptr)) done(std::move(outcome));
}

void LoopbackBrowser::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    open_.removeIf([](const QPointer<QTcpSocket>& held) { return held.isNull(); });
    if (open_.size() >= max_loopback_connections) {
      if (QPointer<QTcpSocket> oldest = open_.takeFirst()) drop(oldest);
    }
    open_.append(socket);
    auto* limit = new QTimer(socket);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, socket, [socket] { drop(socket); });
    limit->start(connection_limit_);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { request(socket); });
  }
}

void LoopbackBrowser::request(QTcpSocket* socket) {
  // A head larger than any browser's return drops its connection.
  if (socket->bytesAvailable() > max_request_head) return drop(socket);
  const auto head = readRequestHead(socket->peek(max_request_head));
  if (!head) return;
  socket->readAll();
  // One request per connection: what follows the head is never read.
  disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
  if (!waiting_ || !isBrowserReturn(*head, attempt_)) {
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    return;
  }
  const QByteArray page = returnedPage(pageLanguage(head->acceptLanguage));
  socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
  // The answered connection outlives the server long enough to deliver the page.
  socket->setParent(nullptr);
  socket->disconnectFromHost();
  finish(std::optional<QString>(QString::fromLatin1(head->target)));
}

}  // namespace varno::app
