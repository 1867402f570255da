#pragma once
// Entering this computer without approval: whether it is on, off or stored in an outdated form, kept in step
// with the core's password store, the account service's record of this device and the start at sign-in. Signing
// out turns it off here.
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <variant>

#include "account/account_session.h"
#include "api_types.h"

namespace varno::app {

// The core's side of the feature, as the model uses it.
class UnattendedCore {
 public:
  virtual ~UnattendedCore() = default;
  [[nodiscard]] virtual bool available() = 0;
  virtual void state(std::move_only_function<void(api::UnattendedState)> done) = 0;
  // Checks, hashes and stores the password; why it was refused or could not be stored, or none.
  virtual void set(QString password, QStringList words,
                   std::move_only_function<void(std::optional<api::UnattendedSetFailure>)> done) = 0;
  virtual void clear(std::move_only_function<void()> done) = 0;
  // Starts the program at sign-in, or no longer; not awaited.
  virtual void keepRunning(bool on) = 0;
};

// The core's functions through the call layer.
class SystemUnattendedCore final : public UnattendedCore {
 public:
  [[nodiscard]] bool available() override;
  void state(std::move_only_function<void(api::UnattendedState)> done) override;
  void set(QString password, QStringList words,
           std::move_only_function<void(std::optional<api::UnattendedSetFailure>)> done) override;
  void clear(std::move_only_function<void()> done) override;
  void keepRunning(bool on) override;
};

using TurnOnFailure = std::variant<api::UnattendedSetFailure, AccountFailure>;

class Unattended : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(State state READ state NOTIFY stateChanged)

 public:
  enum class State { Off, On, Outdated };
  Q_ENUM(State)

  // The session and the core belong to the caller and outlive the model.
  Unattended(AccountSession& session, UnattendedCore& core, QObject* parent = nullptr);

  // Reads the state once and follows the session from now on; `done` runs when the state is known.
  void start(std::move_only_function<void()> done);
  // Stores the password (exactly as typed) and registers this device; a registration that fails takes the
  // password away again.
  void turnOn(QString password, QStringList wordsToAvoid,
              std::move_only_function<void(std::expected<void, TurnOnFailure>)> done);
  // Off here at once; the registration's failure still reaches the caller.
  void turnOff(AccountDone<void> done);
  // Off here when it was turned off from outside (another device, "Not me").
  void turnedOffElsewhere(std::move_only_function<void()> done);
  // Personal words a password must not contain: the account's name, its sign-in labels, this device's name.
  void wordsToAvoid(std::move_only_function<void(QStringList)> done);
  void totpEnrolled(AccountDone<bool> done) { session_.totpEnrolled(std::move(done)); }
  void startTotp(AccountDone<TotpEnrolment> done) { session_.startTotp(std::move(done)); }
  void confirmTotp(QString code, AccountDone<void> done) { session_.confirmTotp(std::move(code), std::move(done)); }

  [[nodiscard]] State state() const { return state_; }

 signals:
  void stateChanged();

 private:
  void setState(State state);
  void followAccount();
  void followServer();

  AccountSession& session_;
  UnattendedCore& core_;
  State state_ = State::Off;
};

// Whether a session entered without approval shares the clipboard; true until the user says otherwise.
[[nodiscard]] bool clipboardOnEntry(QSettings& store);
void setClipboardOnEntry(QSettings& store, bool share);

}  // namespace varno::app
