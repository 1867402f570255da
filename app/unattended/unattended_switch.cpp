#include "unattended/unattended_switch.h"

#include <QGuiApplication>

#include <utility>

#include "account/account_error_text.h"
#include "common/texts/language_news.h"

namespace varno::app {

UnattendedSwitch::UnattendedSwitch(QObject* parent) : QObject(parent) {
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) resumed();
  });
  // The offer's text is read in the language in force.
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, &UnattendedSwitch::changed);
}

void UnattendedSwitch::setUnattended(Unattended* unattended) {
  if (unattended_ == unattended) return;
  if (unattended_) disconnect(unattended_, nullptr, this, nullptr);
  unattended_ = unattended;
  if (unattended_) connect(unattended_, &Unattended::setupGone, this, &UnattendedSwitch::setupClosed);
  emit changed();
}

void UnattendedSwitch::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit changed();
}

void UnattendedSwitch::offerSettings(bool offered, OwnerCheckCause cause) {
  if (settingsOffered_ == offered && cause_ == cause) return;
  settingsOffered_ = offered;
  cause_ = cause;
  emit changed();
}

void UnattendedSwitch::turnOn() { checkOwner(Next::setup); }

void UnattendedSwitch::setUpAuthenticator() { checkOwner(Next::authenticator); }

void UnattendedSwitch::checkOwner(Next next) {
  if (!unattended_ || busy_) return;
  next_ = next;
  offerSettings(false);
  setBusy(true);
  unattended_->confirmOwner([self = QPointer(this), next](api::WindowsHelloOutcome outcome) {
    if (!self || !self->unattended_) return;
    if (outcome == api::WindowsHelloOutcome::passed && next == Next::setup) {
      self->settingUp_ = true;
      return self->unattended_->askForSetup();
    }
    self->setBusy(false);
    if (outcome == api::WindowsHelloOutcome::passed) return self->unattended_->askForAuthenticator();
    if (outcome == api::WindowsHelloOutcome::notSetUp) return self->offerWhatIsMissing();
    emit self->said(qtTrId("ownerCheckFailed"));
  });
}

void UnattendedSwitch::offerWhatIsMissing() {
  if (!unattended_) return;
  setBusy(true);
  unattended_->ownerCheckCause([self = QPointer(this)](OwnerCheckCause cause) {
    if (!self) return;
    self->setBusy(false);
    self->offerSettings(true, cause);
  });
}

void UnattendedSwitch::openSettings() {
  if (!unattended_ || !settingsOffered_ || !offersSettings()) return;
  offerSettings(false);
  settingsOpened_ = true;
  unattended_->openSignInOptions([] {});
}

void UnattendedSwitch::closeOffer() { offerSettings(false); }

void UnattendedSwitch::resumed() {
  if (!settingsOpened_ || busy_) return;
  settingsOpened_ = false;
  checkOwner(next_);
}

void UnattendedSwitch::turnOff() {
  if (!unattended_ || busy_) return;
  setBusy(true);
  unattended_->turnOff([self = QPointer(this)](AccountResult<void> off) {
    if (!self) return;
    self->setBusy(false);
    // Off here in any case; only the service's record could not be cleared.
    if (!off) emit self->said(accountErrorText(off.error()));
  });
}

void UnattendedSwitch::setupClosed() {
  if (!std::exchange(settingUp_, false)) return;
  setBusy(false);
}

}  // namespace varno::app
