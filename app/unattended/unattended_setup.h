#pragma once
// The set-up screen of entering without approval: the password typed twice and checked by the core's rules as it
// is typed, whether the account has an authenticator app yet, how ready this computer is to be entered after a
// power cut, and turning the feature on.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "common/texts/local_text.h"
#include "unattended/unattended.h"

namespace varno::app {

class UnattendedSetup : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(varno::app::Unattended* unattended READ unattended WRITE setUnattended NOTIFY changed REQUIRED)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
  Q_PROPERTY(QString again READ again WRITE setAgain NOTIFY changed)
  Q_PROPERTY(Enrolled enrolled READ enrolled NOTIFY changed)
  Q_PROPERTY(QString enrolmentError READ enrolmentError NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  // What is wrong with the password as typed; empty when nothing is, or nothing is typed.
  Q_PROPERTY(QString problem READ problem NOTIFY changed)
  // "The two do not match" under the second field, once something is typed there.
  Q_PROPERTY(QString mismatch READ mismatch NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  // The readiness card's rows, in the core's order: "item" (the key), "name", "help", "action" (empty: no button)
  // and "state" ("ready", "notReady" or "unknown").
  Q_PROPERTY(QVariantList readiness READ readiness NOTIFY changed)

 public:
  enum class Enrolled { Unknown, Yes, No };
  Q_ENUM(Enrolled)

  explicit UnattendedSetup(QObject* parent = nullptr);

  [[nodiscard]] Unattended* unattended() const { return unattended_; }
  void setUnattended(Unattended* unattended);
  [[nodiscard]] QString password() const { return password_; }
  void setPassword(const QString& password);
  [[nodiscard]] QString again() const { return again_; }
  void setAgain(const QString& again);
  [[nodiscard]] Enrolled enrolled() const { return enrolled_; }
  [[nodiscard]] QString enrolmentError() const { return enrolmentError_.text(); }
  [[nodiscard]] QString error() const { return error_.text(); }
  [[nodiscard]] bool saving() const { return saving_; }
  [[nodiscard]] QString problem() const;
  [[nodiscard]] QString mismatch() const;
  [[nodiscard]] bool canSave() const;
  [[nodiscard]] QVariantList readiness() const;

  // Asks whether the account has an authenticator app, reads the words a password must not hold and how ready
  // this computer is.
  Q_INVOKABLE void begin();
  // Reads the readiness again (the screen also does so when the app comes back to the front).
  Q_INVOKABLE void checkReadiness();
  // Opens where the item with this key is fixed, then reads the readiness again.
  Q_INVOKABLE void openReadiness(const QString& item);
  Q_INVOKABLE void checkTotp();
  // The authenticator app was set up on this screen.
  Q_INVOKABLE void enrolledNow();
  // Turns the feature on with the password exactly as typed; `closed` on success.
  Q_INVOKABLE void save();

 signals:
  void changed();
  void closed();

 private:
  [[nodiscard]] std::optional<api::UnattendedSetFailure> problemOf() const;

  QPointer<Unattended> unattended_;
  QString password_;
  QString again_;
  Enrolled enrolled_ = Enrolled::Unknown;
  LocalText enrolmentError_;
  LocalText error_;
  bool saving_ = false;
  QStringList wordsToAvoid_;
  std::vector<api::ReadinessCheck> checks_;
};

}  // namespace varno::app
