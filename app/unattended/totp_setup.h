#pragma once
// Registering the account's authenticator app: a new enrolment from the account service, shown as a QR code and a
// setup key to type, confirmed with a code from the app. Every start asks for a new enrolment.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "common/texts/local_text.h"
#include "unattended/unattended.h"

namespace varno::app {

class TotpSetup : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(varno::app::Unattended* unattended READ unattended WRITE setUnattended NOTIFY changed REQUIRED)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString url READ url NOTIFY changed)
  Q_PROPERTY(QString groupedKey READ groupedKey NOTIFY changed)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)

 public:
  explicit TotpSetup(QObject* parent = nullptr);

  [[nodiscard]] Unattended* unattended() const { return unattended_; }
  void setUnattended(Unattended* unattended);
  [[nodiscard]] bool loading() const { return !enrolment_ && error_.isEmpty(); }
  [[nodiscard]] QString url() const { return enrolment_ ? enrolment_->url : QString(); }
  [[nodiscard]] QString key() const { return enrolment_ ? enrolment_->secret : QString(); }
  [[nodiscard]] QString groupedKey() const;
  [[nodiscard]] QString code() const { return code_; }
  void setCode(const QString& code);
  [[nodiscard]] bool canConfirm() const;
  [[nodiscard]] QString error() const { return error_.text(); }

  Q_INVOKABLE void start();
  // Sends the trimmed code when it is six digits and no confirmation is under way.
  Q_INVOKABLE void confirm();
  // Puts the key, without the grouping blanks, on the clipboard.
  Q_INVOKABLE void copyKey();

 signals:
  void changed();
  // The account has an app now (or had one already).
  void done();
  void said(const QString& text);

 private:
  QPointer<Unattended> unattended_;
  std::optional<TotpEnrolment> enrolment_;
  QString code_;
  LocalText error_;
  bool confirming_ = false;
};

}  // namespace varno::app
