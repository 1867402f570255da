#pragma once
// The browser sign-in's way back: a small HTTP server on 127.0.0.1 with a port the system picks, to which the
// provider's page finally redirects the browser. The first request for "/signed-in" ends the wait and gets a
// page telling the user to go back to the app; any other path gets 404 and the wait goes on.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <chrono>

#include "account/sign_in_device.h"

namespace varno::app {

// Starts `program` with `arguments` (never through a shell) and answers whether it started and ended well.
using LaunchProgram = std::function<void(QString program, QStringList arguments, std::move_only_function<void(bool)>)>;

// Runs the program as a child process and waits for it on the event loop.
[[nodiscard]] LaunchProgram launchProcess();

class LoopbackBrowser final : public QObject, public BrowserSession {
  Q_OBJECT

 public:
  // A session already listening, or why it cannot listen. `wait`: how long without a request ends the wait.
  [[nodiscard]] static std::expected<std::unique_ptr<LoopbackBrowser>, QString> listen(
      LaunchProgram launch, std::chrono::milliseconds wait = std::chrono::minutes(5));
  ~LoopbackBrowser() override;

  [[nodiscard]] std::optional<quint16> loopbackPort() const override { return port_; }
  void open(QString address,
            std::move_only_function<void(std::expected<std::optional<QString>, QString>)> done) override;
  void close() override;

 private:
  LoopbackBrowser(LaunchProgram launch, std::chrono::milliseconds wait);
  void accept();
  void request(QTcpSocket* socket);
  void finish(std::expected<std::optional<QString>, QString> outcome);

  LaunchProgram launch_;
  std::chrono::milliseconds wait_;
  QTcpServer server_;
  QTimer timer_;
  quint16 port_ = 0;
  bool waiting_ = false;
  std::move_only_function<void(std::expected<std::optional<QString>, QString>)> done_;
};

// The page's language for an "accept-language" header: the first of its language codes that the UI speaks, else
// "en".
[[nodiscard]] QString pageLanguage(const QByteArray& acceptLanguage);
// The page the browser gets on its return, in that language.
[[nodiscard]] QByteArray returnedPage(const QString& language);

}  // namespace varno::app
