#pragma once
// A web server on loopback that finds nothing and notes the path of every request it gets, so that a view's
// test can tell whether a text made the view fetch an address: the tests reach it as the singleton TestFetches of
// the module VarNoTest.
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace varno::test {

class FetchProbe : public QObject {
  Q_OBJECT
  Q_PROPERTY(int port READ port CONSTANT)

 public:
  explicit FetchProbe(QObject* parent = nullptr) : QObject(parent) {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->canReadLine()) return;
          // "GET /path HTTP/1.1": the path is the second word.
          paths_.append(QString::fromLatin1(socket->readLine()).section(u' ', 1, 1));
          socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          socket->disconnectFromHost();
        });
      }
    });
  }

  [[nodiscard]] int port() const { return server_.serverPort(); }
  // The paths asked for so far.
  Q_INVOKABLE QStringList paths() const { return paths_; }

 private:
  QTcpServer server_;
  QStringList paths_;
};

}  // namespace varno::test
