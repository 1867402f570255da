#include "unattended/unattended_switch.h"

#include "account/account_error_text.h"

namespace varno::app {

void UnattendedSwitch::setUnattended(Unattended* unattended) {
  if (unattended_ == unattended) return;
  unattended_ = unattended;
  emit changed();
}

void UnattendedSwitch::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit changed();
}

void UnattendedSwitch::turnOn() {
  if (!unattended_ || busy_) return;
  setBusy(true);
  unattended_->confirmOwner([self = QPointer(this)](bool passed) {
    if (!self) return;
    if (passed) return emit self->openSetup();
    self->setBusy(false);
    emit self->said(qtTrId("ownerCheckFailed"));
  });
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

void UnattendedSwitch::setupClosed() { setBusy(false); }

}  // namespace varno::app
