#include "unattended/unattended.h"

#include <QPointer>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <memory>

#include "api_client.h"
#include "common/services/web_address.h"
#include "common/settings/settings_keys.h"
#include "common/settings/stored_setting.h"
#include "unattended/owner_check_probe.h"
#include "wire/debug_log.h"

namespace varno::app {
namespace {

const QString passwordKind = QStringLiteral("password");

std::vector<std::string> utf8Words(const QStringList& words) {
  std::vector<std::string> out;
  for (const auto& word : words) out.push_back(word.toStdString());
  return out;
}

}  // namespace

bool SystemUnattendedCore::available() {
  const auto available = unattendedAvailable();
  return available && *available;
}

void SystemUnattendedCore::state(std::move_only_function<void(api::UnattendedState)> done) {
  unattendedState([done = std::move(done)](Outcome<api::UnattendedState, NoFailure> state) mutable {
    if (!state) qWarning().noquote() << "reading the unattended state failed:" << QString::fromStdString(state.error().text);
    done(state.value_or(api::UnattendedState::off));
  });
}

void SystemUnattendedCore::set(QString password, QStringList words,
                               std::move_only_function<void(std::optional<api::UnattendedSetFailure>)> done) {
  setUnattended(password.toStdString(), utf8Words(words),
                [done = std::move(done)](Outcome<void, api::UnattendedSetFailure> stored) mutable {
                  if (stored) return done(std::nullopt);
                  if (const auto* refused = std::get_if<api::UnattendedSetFailure>(&stored.error()))
                    return done(*refused);
                  done(api::UnattendedSetFailure::storeFailed);
                });
}

void SystemUnattendedCore::clear(std::move_only_function<void()> done) {
  clearUnattended([done = std::move(done)](Outcome<void, NoFailure>) mutable { done(); });
}

void SystemUnattendedCore::keepRunning(bool on) {
  startAtSignInOnWindows(on, [on](Outcome<bool, NoFailure> set) {
    wire::debug_log(std::string("keeps running: ") + (on ? "true" : "false") + ", autostart entry " +
                    (set && *set ? "set" : "refused"));
  });
}

std::optional<api::UnattendedSetFailure> SystemUnattendedCore::passwordProblem(const QString& password,
                                                                               const QStringList& words) {
  const auto problem = unattendedPasswordProblem(password.toStdString(), utf8Words(words));
  if (!problem) return api::UnattendedSetFailure::notAvailable;
  return *problem;
}

void SystemUnattendedCore::confirmOwner(const QString& reason,
                                        std::move_only_function<void(api::WindowsHelloOutcome)> done) {
  confirmOwnerWithWindowsHello(reason.toStdString(),
                               [done = std::move(done)](Outcome<api::WindowsHelloOutcome, NoFailure> outcome) mutable {
                                 done(outcome.value_or(api::WindowsHelloOutcome::failed));
                               });
}

Unattended::Unattended(AccountSession& session, UnattendedCore& core, QObject* parent)
    : QObject(parent), session_(session), core_(core) {}

void Unattended::setState(State state) {
  state_ = state;
  emit stateChanged();
  core_.keepRunning(state == State::On);
}

void Unattended::start(std::move_only_function<void()> done) {
  connect(&session_, &AccountSession::changed, this, &Unattended::followAccount);
  if (!core_.available()) return done();
  if (!session_.signedIn()) {
    // A password left by an earlier account must not let anyone in.
    return core_.clear([self = QPointer(this), done = std::move(done)]() mutable {
      if (self) self->core_.keepRunning(false);
      done();
    });
  }
  core_.state([self = QPointer(this), done = std::move(done)](api::UnattendedState stored) mutable {
    if (!self) return done();
    switch (stored) {
      case api::UnattendedState::off: self->setState(State::Off); break;
      case api::UnattendedState::on: self->setState(State::On); break;
      case api::UnattendedState::outdated: self->setState(State::Outdated); break;
    }
    if (self->state_ == State::Outdated) {
      // The service stops listing this device as one to enter; the local store stays as it is.
      return self->session_.setUnattended(std::nullopt, [done = std::move(done)](AccountResult<void>) mutable { done(); });
    }
    if (self->state_ == State::On) self->followServer();
    done();
  });
}

void Unattended::followServer() {
  session_.listDevices([self = QPointer(this)](AccountResult<QList<MyDevice>> devices) {
    if (!self || !devices) return;
    for (const auto& device : *devices)
      if (device.thisDevice && !device.unattended) return self->turnedOffElsewhere([] {});
  });
}

void Unattended::followAccount() {
  if (session_.signedIn() || state_ == State::Off) return;
  setState(State::Off);
  core_.clear([] {});
}

void Unattended::turnedOffElsewhere(std::move_only_function<void()> done) {
  if (state_ == State::Off) return done();
  core_.clear([self = QPointer(this), done = std::move(done)]() mutable {
    if (self) self->setState(State::Off);
    done();
  });
}

void Unattended::turnOn(QString password, QStringList wordsToAvoid,
                        std::move_only_function<void(std::expected<void, TurnOnFailure>)> done) {
  core_.set(std::move(password), std::move(wordsToAvoid),
            [self = QPointer(this), done = std::move(done)](std::optional<api::UnattendedSetFailure> refused) mutable {
              if (refused) return done(std::unexpected(TurnOnFailure(*refused)));
              if (!self) return done({});
              self->session_.setUnattended(passwordKind, [self, done = std::move(done)](AccountResult<void> registered) mutable {
                if (!self) return done({});
                if (registered) {
                  self->setState(State::On);
                  return done({});
                }
                // Not registered: nobody could ask for a ticket, so the stored password goes again.
                self->core_.clear([self, failure = std::move(registered.error()), done = std::move(done)]() mutable {
                  if (self) self->setState(State::Off);
                  done(std::unexpected(TurnOnFailure(std::move(failure))));
                });
              });
            });
}

void Unattended::turnOff(AccountDone<void> done) {
  core_.clear([self = QPointer(this), done = std::move(done)]() mutable {
    if (!self) return done({});
    self->setState(State::Off);
    self->session_.setUnattended(std::nullopt, std::move(done));
  });
}

void Unattended::wordsToAvoid(std::move_only_function<void(QStringList)> done) {
  QStringList words;
  if (const auto& info = session_.info()) {
    words.push_back(info->displayName);
    for (const auto& identity : info->identities) words.push_back(identity.label);
  }
  session_.listDevices([words, done = std::move(done)](AccountResult<QList<MyDevice>> devices) mutable {
    if (devices)
      for (const auto& device : *devices)
        if (device.thisDevice) words.push_back(device.name);
    done(words);
  });
}

void Unattended::readTotp() {
  session_.totpEnrolled([self = QPointer(this)](AccountResult<bool> enrolled) {
    if (!self || !enrolled) return;
    self->totp_ = *enrolled ? Totp::SetUp : Totp::NotSetUp;
    emit self->totpChanged();
  });
}

void Unattended::totpSetUp() {
  totp_ = Totp::SetUp;
  emit totpChanged();
}

void SystemUnattendedCore::readiness(std::move_only_function<void(std::vector<api::ReadinessCheck>)> done) {
  unattendedReadiness([done = std::move(done)](Outcome<std::vector<api::ReadinessCheck>, NoFailure> checks) mutable {
    done(checks.value_or(std::vector<api::ReadinessCheck>{}));
  });
}

void SystemUnattendedCore::openReadiness(api::ReadinessItem item, std::move_only_function<void()> done) {
  // The full installer comes from the web site; every other item opens the system's own settings.
  if (item == api::ReadinessItem::serviceInstalled) {
    if (!open_in_system_browser(webSite_)) qWarning().noquote() << "the web site did not open:" << webSite_;
    return done();
  }
  openReadinessSettings(item, [done = std::move(done)](Outcome<bool, NoFailure>) mutable { done(); });
}

QString SystemUnattendedCore::webHost() const { return QUrl(webSite_).host(); }

void SystemUnattendedCore::ownerCheckFacts(std::move_only_function<void(OwnerCheckFacts)> done) {
  readiness([done = std::move(done)](std::vector<api::ReadinessCheck> checks) mutable {
    const api::ReadinessCheck running{api::ReadinessItem::serviceInstalled, api::ReadinessState::ready};
    OwnerCheckFacts facts{.serviceInstalled = std::ranges::find(checks, running) != checks.end(),
                          .actionInstalled = ownerActionInstalled()};
    // The bus is asked off the UI thread: it may take seconds to answer.
    askPolkitOnBus([done = std::move(done), facts](bool polkit) mutable {
      facts.polkitOnBus = polkit;
      done(facts);
    });
  });
}

void Unattended::confirmOwner(std::move_only_function<void(api::WindowsHelloOutcome)> done) {
  core_.confirmOwner(qtTrId("ownerCheckReason"), std::move(done));
}

void Unattended::ownerCheckCause(std::move_only_function<void(OwnerCheckCause)> done) {
  core_.ownerCheckFacts([done = std::move(done)](OwnerCheckFacts facts) mutable { done(app::ownerCheckCause(facts)); });
}

bool clipboardOnEntry(QSettings& store) { return read_setting(store, keys::unattended_clipboard, true).toBool(); }

void setClipboardOnEntry(QSettings& store, bool share) { write_setting(store, keys::unattended_clipboard, share); }

}  // namespace varno::app
