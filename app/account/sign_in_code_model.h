#pragma once
// The code page's state: where the code went, the wait before another code may be asked for, counted down each
// second on the session's clock, and a busy flag while verifying or asking again.
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "account/account_session.h"

namespace varno::app {

class SignInCodeModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made when a code was sent")
  Q_PROPERTY(QString destination READ destination CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // Whole seconds until another code may be asked for; 0 once it may.
  Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY changed)
  // The wait as minutes, ":" and two-digit seconds (1:05).
  Q_PROPERTY(QString waitText READ waitText NOTIFY changed)

 public:
  // The session belongs to the caller and outlives the model.
  SignInCodeModel(AccountSession& session, OtpChannel channel, QString destination, OtpChallenge challenge,
                  QObject* parent = nullptr);

  // Verifies a trimmed code of exactly six characters; anything else, or a second verify while busy, does nothing.
  Q_INVOKABLE void verify(const QString& code);
  Q_INVOKABLE void resend();
  // The page has left; the sign-in page is no longer busy.
  Q_INVOKABLE void leave();

  [[nodiscard]] QString destination() const { return destination_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] int secondsLeft() const;
  [[nodiscard]] QString waitText() const;

 signals:
  void changed();
  void verified();
  // The code was refused: the page empties the code boxes.
  void refused();
  void said(const QString& text);
  void left();

 private:
  void setBusy(bool busy);
  void tick();

  AccountSession& session_;
  OtpChannel channel_;
  QString destination_;
  OtpChallenge challenge_;
  QTimer timer_;
  bool busy_ = false;
};

}  // namespace varno::app
