#include "account/loopback_browser.h"

#include <QLocale>
#include <QProcess>
#include <QTcpSocket>

#include "common/services/web_address.h"
#include "common/texts/languages.h"

namespace varno::app {
namespace {

// A request head larger than this is no browser's return; its connection is dropped.
constexpr qsizetype head_limit = 16 * 1024;

// The program that hands an address to the desktop's browser.
const QString opener = QStringLiteral("xdg-open");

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

QString pageLanguage(const QByteArray& acceptLanguage) {
  QStringList codes;
  for (const auto& piece : QString::fromLatin1(acceptLanguage).split(QLatin1Char(','))) {
    const QString code = piece.section(QLatin1Char(';'), 0, 0).trimmed().section(QLatin1Char('-'), 0, 0).toLower();
    if (!code.isEmpty()) codes.push_back(code);
  }
  return device_language(codes);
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

std::expected<std::unique_ptr<LoopbackBrowser>, QString> LoopbackBrowser::listen(LaunchProgram launch,
                                                                                 std::chrono::milliseconds wait) {
  std::unique_ptr<LoopbackBrowser> browser(new LoopbackBrowser(std::move(launch), wait));
  if (!browser->server_.listen(QHostAddress(QHostAddress::LocalHost), 0))
    return std::unexpected(browser->server_.errorString());
  browser->port_ = browser->server_.serverPort();
  return browser;
}

LoopbackBrowser::LoopbackBrowser(LaunchProgram launch, std::chrono::milliseconds wait)
    : launch_(std::move(launch)), wait_(wait) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { finish(std::optional<QString>()); });
  connect(&server_, &QTcpServer::newConnection, this, &LoopbackBrowser::accept);
}

LoopbackBrowser::~LoopbackBrowser() { close(); }

void LoopbackBrowser::open(QString address,
                           std::move_only_function<void(std::expected<std::optional<QString>, QString>)> done) {
  done_ = std::move(done);
  if (!is_web_address(address)) {
    QMetaObject::invokeMethod(this, [this] { finish(std::optional<QString>()); }, Qt::QueuedConnection);
    return;
  }
  waiting_ = true;
  timer_.start(wait_);
  launch_(opener, {address}, [self = QPointer(this)](bool started) {
    if (self && !started) self->finish(std::unexpected(QStringLiteral("the browser could not be started")));
  });
}

void LoopbackBrowser::close() {
  timer_.stop();
  waiting_ = false;
  server_.close();
  for (auto* socket : server_.findChildren<QTcpSocket*>()) socket->abort();
}

void LoopbackBrowser::finish(std::expected<std::optional<QString>, QString> outcome) {
  close();
  if (auto done = std::exchange(done_, nullptr)) done(std::move(outcome));
}

void LoopbackBrowser::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { request(socket); });
  }
}

void LoopbackBrowser::request(QTcpSocket* socket) {
  if (socket->bytesAvailable() > head_limit) return socket->abort();
  if (!socket->canReadLine()) return;
  const QByteArray all = socket->peek(head_limit);
  const auto end = all.indexOf("\r\n\r\n");
  if (end < 0) return;
  socket->readAll();
  const QList<QByteArray> lines = all.left(end).split('\n');
  const QList<QByteArray> first = lines.front().trimmed().split(' ');
  QByteArray acceptLanguage;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].indexOf(':');
    if (colon > 0 && lines[i].left(colon).trimmed().toLower() == "accept-language")
      acceptLanguage = lines[i].mid(colon + 1).trimmed();
  }
  const QByteArray target = first.size() == 3 ? first[1] : QByteArray();
  const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
  if (!waiting_ || path != "/signed-in") {
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    if (waiting_) timer_.start(wait_);
    return;
  }
  const QByteArray page = returnedPage(pageLanguage(acceptLanguage));
  socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
  // The answered connection outlives the server long enough to deliver the page.
  socket->setParent(nullptr);
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  socket->disconnectFromHost();
  finish(std::optional<QString>(QString::fromLatin1(target)));
}

}  // namespace varno::app
