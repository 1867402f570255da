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
#include "unattended/owner_check_cause.h"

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
  // The first rule the password breaks, or none; answered at once, on every key typed.
  [[nodiscard]] virtual std::optional<api::UnattendedSetFailure> passwordProblem(const QString& password,
                                                                                 const QStringList& words) = 0;
  // Whether the person at the computer is its owner; `reason` is shown to them.
  virtual void confirmOwner(const QString& reason, std::move_only_function<void(api::WindowsHelloOutcome)> done) = 0;
  // What the owner check needs of this computer, looked at after nothing could ask.
  virtual void ownerCheckFacts(std::move_only_function<void(OwnerCheckFacts)> done) = 0;
  // How ready this computer is to be entered after a power cut, in the core's order.
  virtual void readiness(std::move_only_function<void(std::vector<api::ReadinessCheck>)> done) = 0;
  // Opens the place where the item is fixed.
  virtual void openReadiness(api::ReadinessItem item, std::move_only_function<void()> done) = 0;
  // The product web site's host name, from which the full installer comes.
  [[nodiscard]] virtual QString webHost() const = 0;
};

// The core's functions through the call layer.
class SystemUnattendedCore final : public UnattendedCore {
 public:
  // `webSite`: "https://" and the product web site's host, opened for the full installer.
  explicit SystemUnattendedCore(QString webSite) : webSite_(std::move(webSite)) {}
  [[nodiscard]] bool available() override;
  void state(std::move_only_function<void(api::UnattendedState)> done) override;
  void set(QString password, QStringList words,
           std::move_only_function<void(std::optional<api::UnattendedSetFailure>)> done) override;
  void clear(std::move_only_function<void()> done) override;
  void keepRunning(bool on) override;
  [[nodiscard]] std::optional<api::UnattendedSetFailure> passwordProblem(const QString& password,
                                                                         const QStringList& words) override;
  void confirmOwner(const QString& reason, std::move_only_function<void(api::WindowsHelloOutcome)> done) override;
  void ownerCheckFacts(std::move_only_function<void(OwnerCheckFacts)> done) override;
  void readiness(std::move_only_function<void(std::vector<api::ReadinessCheck>)> done) override;
  void openReadiness(api::ReadinessItem item, std::move_only_function<void()> done) override;
  [[nodiscard]] QString webHost() const override;

 private:
  QString webSite_;
};

using TurnOnFailure = std::variant<api::UnattendedSetFailure, AccountFailure>;

class Unattended : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(State state READ state NOTIFY stateChanged)
  Q_PROPERTY(bool available READ available CONSTANT)
  Q_PROPERTY(Totp totp READ totp NOTIFY totpChanged)

 public:
  enum class State { Off, On, Outdated };
  Q_ENUM(State)
  // Whether the account has an authenticator app, as last read.
  enum class Totp { Unknown, SetUp, NotSetUp };
  Q_ENUM(Totp)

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
  [[nodiscard]] bool available() const { return core_.available(); }
  [[nodiscard]] Totp totp() const { return totp_; }
  // Reads whether the account has an authenticator app; a failure leaves it as it was.
  Q_INVOKABLE void readTotp();
  // The app was set up here.
  void totpSetUp();
  [[nodiscard]] std::optional<api::UnattendedSetFailure> passwordProblem(const QString& password,
                                                                         const QStringList& words) {
    return core_.passwordProblem(password, words);
  }
  void readiness(std::move_only_function<void(std::vector<api::ReadinessCheck>)> done) {
    core_.readiness(std::move(done));
  }
  void openReadiness(api::ReadinessItem item, std::move_only_function<void()> done) {
    core_.openReadiness(item, std::move(done));
  }
  [[nodiscard]] QString webHost() const { return core_.webHost(); }
  // The owner check before turning on: the system asks the person at this computer to prove they are its user.
  // "Not set up" means nothing could ask, and lets nothing go on.
  void confirmOwner(std::move_only_function<void(api::WindowsHelloOutcome)> done);
  // Why nothing could ask, after the owner check answered so.
  void ownerCheckCause(std::move_only_function<void(OwnerCheckCause)> done);
  // Opens where the user sets up what the owner check asks for: on this system the users page of the settings,
  // where the password is set, which is also the automatic sign-in's page.
  void openSignInOptions(std::move_only_function<void()> done) {
    core_.openReadiness(api::ReadinessItem::automaticSignIn, std::move(done));
  }
  // The set-up screen and the authenticator's, asked for by a switch once the owner check passed. The page under
  // every other page shows them, so that they outlive the switch that asked: a card dropped when the window
  // narrows, a section dropped on a sign-out.
  void askForSetup() { emit setupAsked(); }
  void askForAuthenticator() { emit authenticatorAsked(); }
  // The set-up screen has gone, whether the feature ended up on or not.
  Q_INVOKABLE void setupClosed() { emit setupGone(); }

 signals:
  void stateChanged();
  void totpChanged();
  void setupAsked();
  void authenticatorAsked();
  void setupGone();

 private:
  void setState(State state);
  void followAccount();
  void followServer();

  AccountSession& session_;
  UnattendedCore& core_;
  State state_ = State::Off;
  Totp totp_ = Totp::Unknown;
};

// Whether a session entered without approval shares the clipboard; true until the user says otherwise.
[[nodiscard]] bool clipboardOnEntry(QSettings& store);
void setClipboardOnEntry(QSettings& store, bool share);

}  // namespace varno::app
