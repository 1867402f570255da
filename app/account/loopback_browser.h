#pragma once
// The browser sign-in's way back: a small HTTP server on 127.0.0.1 with a port the system picks, to which the
// provider's page finally redirects the browser. Any local program or web page can reach the port too, so only
// a GET of "/signed-in" for this attempt ends the wait, with a page telling the user to go back to the app; every
// other request gets 404 and changes nothing, not even the time left. A few connections are kept at a time, the
// oldest dropped for a new one, and each must send its request within a time limit.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

#include "account/sign_in_device.h"

namespace varno::app {

// Connections that may wait for their request at once; a new one beyond this drops the oldest.
inline constexpr qsizetype max_loopback_connections = 16;

// Starts `program` with `arguments` (never through a shell) and answers whether it started and ended well.
using LaunchProgram = std::function<void(QString program, QStringList arguments, std::move_only_function<void(bool)>)>;

// Runs the program as a child process and waits for it on the event loop.
[[nodiscard]] LaunchProgram launchProcess();

class LoopbackBrowser final : public QObject, public BrowserSession {
  Q_OBJECT

 public:
  // A session already listening, or why it cannot listen. `wait`: how long the browser has to come back;
  // `connectionLimit`: how long a connection has to send its request.
  [[nodiscard]] static std::expected<std::unique_ptr<LoopbackBrowser>, QString> listen(
      LaunchProgram launch, std::chrono::milliseconds wait = std::chrono::minutes(5),
      std::chrono::milliseconds connectionLimit = std::chrono::seconds(10));
  ~LoopbackBrowser() override;

  [[nodiscard]] std::optional<quint16> loopbackPort() const override { return port_; }
  void open(QString address, QString attempt,
            std::move_only_function<void(std::expected<std::optional<QString>, QString>)> done) override;
  void close() override;

 private:
  LoopbackBrowser(LaunchProgram launch, std::chrono::milliseconds wait, std::chrono::milliseconds connectionLimit);
  void accept();
  void request(QTcpSocket* socket);
  void stop();
  void finish(std::expected<std::optional<QString>, QString> outcome);

  LaunchProgram launch_;
  std::chrono::milliseconds wait_;
  std::chrono::milliseconds connection_limit_;
  QTcpServer server_;
  QTimer timer_;
  quint16 port_ = 0;
  bool waiting_ = false;
  QString attempt_;
  // The connections that have not sent their request yet, oldest first.
  QList<QPointer<QTcpSocket>> open_;
  std::move_only_function<void(std::expected<std::optional<QString>, QString>)> done_;
};

// The page the browser gets on its return, in that language.
[[nodiscard]] QByteArray returnedPage(const QString& language);

}  // namespace varno::app
