#pragma once
// A small https server on 127.0.0.1 for the update tests, with a certificate authority made at start that the
// client is told to trust, for the host name it is made with. Each path answers a fixed status, body and
// redirect address; a trickling answer sends its body one byte per tick of the server's own timer.
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include "fixtures/test_ca.h"

namespace varno::test {

class UpdateServer {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray location = {};
    bool trickles = false;
  };

  explicit UpdateServer(const char* host = "127.0.0.1") : host_(QString::fromLatin1(host)) {
    const auto made = fixture::make_test_certificates(host);
    authority_ = QSslCertificate(QByteArray::fromStdString(made.ca_pem));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(made.certificate_pem)));
    tls.setPrivateKey(QSslKey(QByteArray::fromStdString(made.key_pem), QSsl::Ec));
    server_.setSslConfiguration(tls);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] { accept(); });
    server_.listen(QHostAddress::LocalHost, 0);
  }

  [[nodiscard]] QString url(const QString& path) const {
    return QStringLiteral("https://%1:%2%3").arg(host_).arg(server_.serverPort()).arg(path);
  }
  [[nodiscard]] const QSslCertificate& authority() const { return authority_; }
  void answer(const QString& path, Answer answer) { answers_[path] = std::move(answer); }
  void close() { server_.close(); }
  int requests = 0;

 private:
  void accept() {
    while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
      auto* request = new QByteArray;
      QObject::connect(socket, &QSslSocket::disconnected, socket, [socket, request] {
        delete request;
        socket->deleteLater();
      });
      QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        if (!request->contains("\r\n\r\n")) return;
        ++requests;
        const QString path = QString::fromLatin1(request->split(' ').value(1));
        const Answer answer = answers_.value(path, Answer{.status = 404, .body = "not here"});
        const QByteArray location = answer.location.isEmpty() ? QByteArray() : "Location: " + answer.location + "\r\n";
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: " +
                      QByteArray::number(answer.body.size()) + "\r\n" + location + "Connection: close\r\n\r\n");
        if (!answer.trickles) {
          socket->write(answer.body);
          socket->disconnectFromHost();
          return;
        }
        auto* tick = new QTimer(socket);
        QObject::connect(tick, &QTimer::timeout, socket, [socket, body = answer.body, sent = qsizetype(0)]() mutable {
          if (sent < body.size()) socket->write(body.mid(sent++, 1));
        });
        tick->start(100);
      });
    }
  }

  QString host_;
  QSslServer server_;
  QSslCertificate authority_;
  QMap<QString, Answer> answers_;
};

}  // namespace varno::test
