#pragma once
// The entry dialog of an own device that lets the account's devices in without approval: which device it asks for,
// the previous failure and the password to fill in while the dialog is wanted, and the user's answer. It only
// collects; the one who asked trades the code for a ticket.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <variant>

namespace varno::app {

class UnattendedSecretAsk : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  // The device whose password and authenticator code the dialog asks for now; empty while none is.
  Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // The password to fill in: the one typed last, after a wrong code.
  Q_PROPERTY(QString password READ password NOTIFY changed)

 public:
  struct AskForApproval {};
  struct EnterWithSecret {
    QString password;  // exactly as typed
    QString code;      // without the white space around it
  };
  // Nothing when the dialog closed without an answer.
  using Answer = std::variant<std::monostate, AskForApproval, EnterWithSecret>;

  using QObject::QObject;

  // Asks for the device's password and code, with the previous failure (empty for none) and the password to fill
  // in; `answered` runs once with the answer. An ask still open is answered with nothing first.
  void ask(const QString& deviceName, const QString& error, const QString& password,
           std::move_only_function<void(Answer)> answered);

  // The dialog's answers; each closes the ask, and only the first of them counts.
  Q_INVOKABLE void enterWith(const QString& password, const QString& code);
  Q_INVOKABLE void askForApproval();
  Q_INVOKABLE void dismiss();

  [[nodiscard]] QString deviceName() const { return device_name_; }
  [[nodiscard]] QString error() const { return error_; }
  [[nodiscard]] QString password() const { return password_; }

 signals:
  void changed();

 private:
  void answer(Answer answer);

  QString device_name_;
  QString error_;
  QString password_;
  std::move_only_function<void(Answer)> answered_;
};

}  // namespace varno::app
